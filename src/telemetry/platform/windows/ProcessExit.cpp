// Windows: the loader's own record of a process shutdown. ExitProcess ends the other threads,
// marks the shutdown and then detaches the modules, so the mark is set whenever a module's
// static destructors run during the exit; it is clear during a FreeLibrary and while the
// executable's own destructors run (before ExitProcess).
#include <windows.h>

#include "ProcessExit.h"

namespace PostHog::detail {

bool exitHasEndedOtherThreads() {
    using ShutdownQuery = BOOLEAN(WINAPI*)();
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return false;
    }
    const auto query = reinterpret_cast<ShutdownQuery>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlDllShutdownInProgress")));
    return query != nullptr && query() != FALSE;
}

}  // namespace PostHog::detail
