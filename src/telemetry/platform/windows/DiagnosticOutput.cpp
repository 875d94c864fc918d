// Windows form of the diagnostic output: one WriteFile per line on the process's standard output
// or error handle, past the stdio buffers, as on the other platforms. A host without a console
// (After Effects, most OpenFX hosts) has no standard handles: the line is dropped quietly.
//
// A pipe whose reader never reads would leave WriteFile waiting, and the handle's wait mode is
// the host's to set, not ours. So a line goes into a pipe only when the pipe's free write quota
// (NtQueryInformationFile, FilePipeLocalInformation) holds all of it, and is dropped otherwise,
// also when the quota cannot be read: the lines are progress notes. A pipe whose reader has gone
// fails the write (Windows has no SIGPIPE). Files and consoles are written as they are.
#include <windows.h>
#include <winternl.h>

#include "Diagnostics.h"

namespace PostHog::diag::detail {
namespace {

using QueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

QueryInformationFile queryInformationFile() {
    static const QueryInformationFile query = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll == nullptr ? nullptr
                                : reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
                                      ::GetProcAddress(ntdll, "NtQueryInformationFile")));
    }();
    return query;
}

bool pipeTakesAtOnce(HANDLE pipe, std::size_t size) {
    const QueryInformationFile query = queryInformationFile();
    if (query == nullptr) {
        return false;
    }
    IO_STATUS_BLOCK status{};
    FILE_PIPE_LOCAL_INFORMATION info{};
    if (query(pipe, &status, &info, sizeof info, FilePipeLocalInformation) < 0) {
        return false;
    }
    return info.WriteQuotaAvailable >= size;
}

// The calling thread is the host's: its last-error value is as it was when the line is done.
class KeepLastError {
public:
    KeepLastError() : saved_(::GetLastError()) {}
    ~KeepLastError() { ::SetLastError(saved_); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD saved_;
};

}  // namespace

void writeLine(Stream stream, std::string_view line) {
    const KeepLastError keep;
    HANDLE out = ::GetStdHandle(stream == Stream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        return;
    }
    if (::GetFileType(out) == FILE_TYPE_PIPE && !pipeTakesAtOnce(out, line.size())) {
        return;  // full, or no way to tell: dropped rather than waited for
    }
    const char* data = line.data();
    std::size_t size = line.size();
    while (size > 0) {
        const DWORD chunk = size > 0x40000000U ? 0x40000000U : static_cast<DWORD>(size);
        DWORD written = 0;
        if (::WriteFile(out, data, chunk, &written, nullptr) == FALSE || written == 0) {
            return;  // a closed or broken stream: the line is lost, as with stdio
        }
        data += written;
        size -= written;
    }
}

}  // namespace PostHog::diag::detail
