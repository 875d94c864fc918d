// A stand-in host that loads the stand-in plug-in and then crashes either inside the
// plug-in's code or in its own.
//
//   crash_host plugin-fault|host-fault <folder>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" void crashplugin_install(const char* folder);
extern "C" void crashplugin_fault();

namespace {

__attribute__((noinline, no_sanitize("address", "undefined"))) void hostFault() {
    static volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_host plugin-fault|host-fault <folder>\n");
        return 2;
    }
    crashplugin_install(argv[2]);
    const std::string mode = argv[1];
    if (mode == "plugin-fault") {
        crashplugin_fault();
    } else if (mode == "host-fault") {
        hostFault();
    }
    return 3;
}
