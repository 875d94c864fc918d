// The child launcher on Windows: CreateProcess with the output file or a pipe's write end as its
// standard output and error, and one wait with the deadline as its time-out.
#include <windows.h>

#include "ChildProcess.h"

#include <stdexcept>
#include <thread>

#include "ChildPipe.h"
#include "TempDir.h"

namespace testsupport {
namespace {

// A command-line argument the way the C runtime splits it again (no argument here holds quotes).
std::wstring quoted(const std::wstring& text) {
    // Keeps a path with spaces one argument: a b becomes "a b".
    return L"\"" + text + L"\"";
}

// Runs the child with `output` (inheritable) as its standard output and error; the handle stays
// open here.
ChildResult runChildOn(HANDLE output, const std::filesystem::path& program,
                       const std::vector<std::string>& arguments, std::chrono::milliseconds deadline) {
    std::wstring line = quoted(program.wstring());
    for (const auto& argument : arguments) {
        line += L" " + quoted(std::filesystem::path(argument).wstring());
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open the child's standard input");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const BOOL created = ::CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(input);
    if (created == FALSE) {
        throw std::runtime_error("CreateProcess failed for " + program.string() + ": error " +
                                 std::to_string(::GetLastError()));
    }
    ::CloseHandle(process.hThread);

    ChildResult result;
    if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0) {
        result.ended = true;
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        result.status = static_cast<int>(code);
    } else {
        ::TerminateProcess(process.hProcess, 0xDEAD);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    ::CloseHandle(process.hProcess);
    return result;
}

// The child's C runtime wrote its text mode's line ends.
std::string withoutCarriageReturns(const std::string& text) {
    std::string lines;
    for (char c : text) {
        if (c != '\r') {
            lines += c;
        }
    }
    return lines;
}

}  // namespace

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds deadline) {
    const TempDir folder("fringelux-child");
    const std::filesystem::path outputFile = folder.path() / "output.txt";
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE output =
        ::CreateFileW(outputFile.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open the child's standard handles");
    }
    ChildResult result;
    try {
        result = runChildOn(output, program, arguments, deadline);
    } catch (...) {
        ::CloseHandle(output);
        throw;
    }
    ::CloseHandle(output);
    result.output = withoutCarriageReturns(readFile(outputFile));
    return result;
}

ChildResult runChildOnPipe(PipeReader reader, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, std::chrono::milliseconds deadline) {
    // Only the write end is inherited.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (::CreatePipe(&readEnd, &writeEnd, &inheritable, 0) == FALSE) {
        throw std::runtime_error("CreatePipe failed");
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    if (reader == PipeReader::Gone) {
        ::CloseHandle(readEnd);
        readEnd = nullptr;
    }
    std::string read;
    std::thread drain;
    if (reader == PipeReader::Reads) {
        drain = std::thread([&read, readEnd] {
            char buffer[4096];
            DWORD n = 0;
            while (::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) != FALSE && n > 0) {
                read.append(buffer, n);
            }
        });
    }
    ChildResult result;
    try {
        result = runChildOn(writeEnd, program, arguments, deadline);
    } catch (...) {
        ::CloseHandle(writeEnd);
        if (drain.joinable()) {
            drain.join();
        }
        throw;
    }
    ::CloseHandle(writeEnd);
    if (drain.joinable()) {
        drain.join();  // at the end of the data: the child and this side have closed the write end
    }
    if (readEnd != nullptr) {
        ::CloseHandle(readEnd);
    }
    result.output = withoutCarriageReturns(read);
    return result;
}

}  // namespace testsupport
