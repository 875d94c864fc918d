// A stand-in plug-in: a shared library that carries the crash handler, as the real plug-in
// does, so its reports name the library's bounds rather than the host executable's.
#include <cstdint>

#include "CrashHandler.h"

extern "C" {

__attribute__((visibility("default"))) void crashplugin_install(const char* folder) {
    PostHog::CrashHandler::install(folder);
}

__attribute__((visibility("default"), noinline, no_sanitize("address", "undefined"))) void
crashplugin_fault() {
    static volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // extern "C"
