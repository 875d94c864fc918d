// The host's own settings on Windows: its standard output and error handles and their pipe modes.
#include <windows.h>

#include <cstdint>
#include <string>

#include "HostState.h"

namespace telemetrytest {
namespace {

std::string handleState(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    std::string state = std::to_string(reinterpret_cast<std::uintptr_t>(handle));
    DWORD mode = 0;
    if (::GetFileType(handle) == FILE_TYPE_PIPE &&
        ::GetNamedPipeHandleStateW(handle, &mode, nullptr, nullptr, nullptr, nullptr, 0) != FALSE) {
        state += (mode & PIPE_NOWAIT) != 0 ? " no-wait" : " wait";
    }
    return state;
}

}  // namespace

std::string processState() {
    return "stdout " + handleState(STD_OUTPUT_HANDLE) + ", stderr " + handleState(STD_ERROR_HANDLE);
}

std::string threadState() {
    return {};
}

}  // namespace telemetrytest
