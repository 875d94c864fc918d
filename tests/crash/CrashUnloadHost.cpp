// A stand-in host that handles SIGSEGV itself, loads the stand-in plug-in module (which
// installs the crash handler), unloads it again, and then faults in its own code.
//
//   crash_unload_host <module> <folder>
//
// Its handler writes "host 11" to <folder>/host_mark.txt and exits with 42.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

namespace {

char g_markPath[4096];

void hostHandler(int /*signal*/) {
    const int fd = ::open(g_markPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, "host 11\n", 8);
        ::close(fd);
    }
    ::_exit(42);
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void hostFault() {
    static volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_unload_host <module> <folder>\n");
        return 2;
    }
    std::snprintf(g_markPath, sizeof g_markPath, "%s/host_mark.txt", argv[2]);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = hostHandler;
    ::sigaction(SIGSEGV, &action, nullptr);

    void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 4;
    }
    using Install = void (*)(const char*);
    const auto install = reinterpret_cast<Install>(::dlsym(module, "crashplugin_install"));
    if (install == nullptr) {
        return 5;
    }
    install(argv[2]);
    ::dlclose(module);
    hostFault();
    return 3;
}
