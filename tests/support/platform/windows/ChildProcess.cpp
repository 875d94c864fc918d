// The child launcher on Windows: CreateProcess with the output file as its standard handles,
// and one wait with the deadline as its time-out.
#include <windows.h>

#include "ChildProcess.h"

#include <stdexcept>

#include "TempDir.h"

namespace testsupport {
namespace {

// A command-line argument the way the C runtime splits it again (no argument here holds quotes).
std::wstring quoted(const std::wstring& text) {
    // Keeps a path with spaces one argument: a b becomes "a b".
    return L"\"" + text + L"\"";
}

}  // namespace

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds deadline) {
    const TempDir folder("fringelux-child");
    const std::filesystem::path outputFile = folder.path() / "output.txt";

    // The program comes first because the child takes the first item as argv[0]. CreateProcessW
    // may write into this buffer, so it is a mutable string of our own.
    std::wstring line = quoted(program.wstring());
    for (const auto& argument : arguments) {
        // The detour through path widens the text with the same conversion that file names get.
        line += L" " + quoted(std::filesystem::path(argument).wstring());
    }

    // TRUE makes the handles inheritable. Together with the TRUE passed to CreateProcessW this is
    // what lets the child use them.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE output =
        ::CreateFileW(outputFile.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Reading from NUL ends at once, so a child that reads its input does not wait for a keyboard.
    const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open the child's standard handles");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    // One handle for both streams means one file position, so errors and normal output follow each
    // other instead of overwriting.
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    // The child gets its own copies of the handles, so ours can be closed right after this call,
    // whether or not it succeeded.
    const BOOL created = ::CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(output);
    ::CloseHandle(input);
    if (created == FALSE) {
        throw std::runtime_error("CreateProcess failed for " + program.string() + ": error " +
                                 std::to_string(::GetLastError()));
    }
    ::CloseHandle(process.hThread);

    ChildResult result;
    // A zero deadline only asks whether the child has already ended. On a time-out the child is
    // terminated and then waited for without limit, since termination finishes later than the call
    // that requests it and the output file stays open until then; `ended` remains false.
    if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0) {
        result.ended = true;
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        // A crash code turns negative here: 0xC0000005 becomes -1073741819.
        result.status = static_cast<int>(code);
    } else {
        ::TerminateProcess(process.hProcess, 0xDEAD);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    ::CloseHandle(process.hProcess);
    // The child's C runtime wrote its text mode's line ends.
    for (char c : readFile(outputFile)) {
        // "a\r\nb\r\n" becomes "a\nb\n", the form tests see on Linux; a lone carriage return is
        // dropped too.
        if (c != '\r') {
            result.output += c;
        }
    }
    return result;
}

}  // namespace testsupport
