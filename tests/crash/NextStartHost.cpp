// A stand-in host start for the next-start tests: starts a client against the given service,
// installs the crash handler into the folder (which handles what an earlier run left there)
// and quits again, exit code 0.
//
//   crash_next_start <folder> <service-url> [--ready <dir> --go <file>] [--address-space-mib <n>]
//
// --ready/--go: the process announces itself with a file named after its process id in <dir>,
// then waits (at most 20 s) for <file> to appear, so that several starts run at the same moment.
// --address-space-mib: the start runs under that limit of address space (not in sanitizer
// builds, whose shadow memory needs far more).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "PostHogClient.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void waitForGo(const std::string& readyDir, const std::string& goFile) {
    std::ofstream(readyDir + "/" + std::to_string(::getpid())).put('\n');
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(goFile) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_next_start <folder> <service-url> [options]\n");
        return 2;
    }
    std::string readyDir;
    std::string goFile;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--ready") {
            readyDir = argv[i + 1];
        } else if (option == "--go") {
            goFile = argv[i + 1];
        } else if (option == "--address-space-mib" && !kSanitized) {
            const rlim_t bytes = static_cast<rlim_t>(std::strtoul(argv[i + 1], nullptr, 10)) << 20U;
            const rlimit limit{bytes, bytes};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                std::perror("setrlimit");
                return 4;
            }
        }
    }
    if (!readyDir.empty() && !goFile.empty()) {
        waitForGo(readyDir, goFile);
    }

    PostHog::Config config;
    config.apiKey = "phc_test";
    config.appName = "Fringelux";
    config.appVersion = "1.3.6";
    config.host = argv[2];
    config.distinctId = "tester-1";
    PostHog::Client client(config);
    client.initialize();
    client.installCrashHandler(argv[1]);
    client.shutdown();
    return 0;
}
