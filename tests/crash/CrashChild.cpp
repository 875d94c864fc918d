// Helper program of the crash tests: installs the crash handler into the folder given on the
// command line and then dies the way the first argument names. The tests start it with a
// temporary HOME and check its wait status and the report it leaves.
//
//   crash_child <mode> <folder> [--keep-terminate-report] [--host=<kind>] [second-folder]
//
// With --keep-terminate-report the SIGABRT handler is taken away again after install, so the
// terminate handler's own report survives its final abort.
//
// --host=<kind> plays a host that installed its own crash handling before the plug-in's:
// "siginfo" (SA_SIGINFO handlers) and "plain" (one-argument handlers) write a mark file
// "host_mark.txt" into the folder and end the process with exit code 42; "returns" writes
// the mark, resets its signal to the default action and returns; "ignore" ignores the five
// signals; "terminate" installs a terminate handler that writes the mark and exits with 43.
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

constexpr int kHostSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
char g_markPath[512] = {};

// Async-signal-safe: the mark is built in a stack buffer and written with one write.
void writeMark(const char* kind, int signal, const siginfo_t* info) {
    char text[128];
    std::size_t len = 0;
    const auto add = [&](const char* part) {
        while (*part != '\0' && len + 1 < sizeof text) {
            text[len++] = *part++;
        }
    };
    const auto addNumber = [&](unsigned long long value, unsigned base) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        while (n > 0 && len + 1 < sizeof text) {
            text[len++] = digits[--n];
        }
    };
    add(kind);
    add(" ");
    addNumber(static_cast<unsigned long long>(signal), 10);
    // The signal's own information: a fault's address, or that the signal was sent.
    if (info != nullptr && info->si_code > 0) {
        add(" addr 0x");
        addNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
    } else if (info != nullptr) {
        add(" sent");
    }
    add("\n");
    const int fd = ::open(g_markPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, text, len);
        ::close(fd);
    }
}

void hostSiginfoHandler(int signal, siginfo_t* info, void* /*context*/) {
    writeMark("siginfo", signal, info);
    ::_exit(42);
}

void hostPlainHandler(int signal) {
    writeMark("plain", signal, nullptr);
    ::_exit(42);
}

void hostReturningHandler(int signal) {
    writeMark("returns", signal, nullptr);
    ::signal(signal, SIG_DFL);
}

[[noreturn]] void hostTerminateHandler() {
    writeMark("terminate", 0, nullptr);
    ::_exit(43);
}

void installHostHandlers(const std::string& kind, const std::string& folder) {
    std::snprintf(g_markPath, sizeof g_markPath, "%s/host_mark.txt", folder.c_str());
    if (kind == "terminate") {
        std::set_terminate(hostTerminateHandler);
        return;
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (kind == "siginfo") {
        action.sa_sigaction = hostSiginfoHandler;
        action.sa_flags = SA_SIGINFO;
    } else if (kind == "plain") {
        action.sa_handler = hostPlainHandler;
    } else if (kind == "returns") {
        action.sa_handler = hostReturningHandler;
    } else {
        action.sa_handler = SIG_IGN;
    }
    for (const int signal : kHostSignals) {
        ::sigaction(signal, &action, nullptr);
    }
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
                     "usage: crash_child <mode> <folder> [--keep-terminate-report] [--host=<kind>] "
                     "[second-folder]\n");
        return 2;
    }
    const std::string mode = argv[1];
    for (int i = 3; i < argc; ++i) {
        if (std::strncmp(argv[i], "--host=", 7) == 0) {
            installHostHandlers(argv[i] + 7, argv[2]);
        }
    }
    PostHog::CrashHandler::install(argv[2]);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-terminate-report") == 0) {
            std::signal(SIGABRT, SIG_DFL);
        } else if (std::strncmp(argv[i], "--host=", 7) != 0) {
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
