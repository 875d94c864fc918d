// Helper program of the crash tests: installs the crash handler into the folder given on the
// command line and then dies the way the first argument names. The tests start it with a
// temporary HOME and check its wait status and the report it leaves.
//
//   crash_child <mode> <folder> [--keep-terminate-report] [second-folder]
//
// With --keep-terminate-report the SIGABRT handler is taken away again after install, so the
// terminate handler's own report survives its final abort.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CrashHandler.h"

namespace {

volatile std::uintptr_t g_badAddress = 0;
volatile int g_divisor = 0;

__attribute__((noinline, no_sanitize("address", "undefined"))) void writeTo(std::uintptr_t address) {
    g_badAddress = address;
    *reinterpret_cast<volatile int*>(g_badAddress) = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int divideByZero() {
    volatile int numerator = 7;
    return numerator / g_divisor;
}

__attribute__((noinline)) void illegalInstruction() {
    __builtin_trap();
}

[[noreturn]] void throwInt() {
    throw 42;
}

// Touches a mapped page whose file has been cut away: the kernel answers with SIGBUS.
__attribute__((noinline, no_sanitize("address", "undefined"))) void busError(const std::string& folder) {
    const std::string path = folder + "/bus-file";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, 8192) != 0) {
        return;
    }
    void* page = ::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED || ::ftruncate(fd, 0) != 0) {
        return;
    }
    *static_cast<volatile char*>(page) = 1;
}

void crashManyThreads(int threadCount) {
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&go, &ready] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) {
            }
            writeTo(16);
        });
    }
    while (ready.load() != threadCount) {
    }
    go.store(true, std::memory_order_release);
    for (auto& t : threads) {
        t.join();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: crash_child <mode> <folder> [--keep-terminate-report] [second-folder]\n");
        return 2;
    }
    const std::string mode = argv[1];
    PostHog::CrashHandler::install(argv[2]);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-terminate-report") == 0) {
            std::signal(SIGABRT, SIG_DFL);
        } else {
            PostHog::CrashHandler::install(argv[i]);
        }
    }

    if (mode == "segv-null") {
        writeTo(0);
    } else if (mode == "segv-16") {
        writeTo(16);
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "bus") {
        busError(argv[2]);
    } else if (mode == "fpe") {
        return divideByZero();
    } else if (mode == "ill") {
        illegalInstruction();
    } else if (mode == "terminate") {
        std::terminate();
    } else if (mode == "terminate-exception") {
        throw std::runtime_error("render state lost");
    } else if (mode == "terminate-int") {
        throwInt();
    } else if (mode == "threads") {
        crashManyThreads(20);
    } else if (mode == "exit") {
        return 0;
    }
    std::fprintf(stderr, "crash_child: mode %s did not crash\n", mode.c_str());
    return 3;
}
