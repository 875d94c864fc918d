// A stand-in plug-in DLL that carries the crash handler, as the real plug-in does, so its
// reports name the DLL's bounds rather than the host executable's. It has its own copy of
// the C++ runtime (static linking), so a terminate that the handler reports must start here.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "CrashHandler.h"

extern "C" {

__declspec(dllexport) void crashplugin_install(const char* folder) {
    PostHog::CrashHandler::install(folder);
}

__declspec(dllexport) __attribute__((noinline)) void crashplugin_fault() {
    static volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// "none": std::terminate without an exception; "exception": an uncaught std::runtime_error;
// "int": an uncaught integer.
__declspec(dllexport) void crashplugin_terminate(const char* kind) {
    const std::string how = kind;
    if (how == "exception") {
        throw std::runtime_error("render state lost");
    }
    if (how == "int") {
        throw 42;
    }
    std::terminate();
}

}  // extern "C"
