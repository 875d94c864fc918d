// A host whose standard streams are whatever its parent made them (a pipe without a reader, one
// nobody drains): it starts the analytics client against the loopback server named on its
// command line, tracks events from several threads, shuts the client down and exits 0, unless
// the client changed what is the host's own (HostState.h): the process's settings (exit 3) or a
// thread's (exit 4).
//
//     telemetry_output_host <server base address> <threads> <events per thread>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "HostState.h"
#include "PostHogClient.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    // Compared once the client has shut down (SignalDispositionTest.cpp watches the settings
    // while transfers run).
    const std::string before = telemetrytest::processState();

    PostHog::Config config;
    config.apiKey = "phc_test";
    config.appName = "Fringelux";
    config.appVersion = "1.3.6";
    config.host = argv[1];
    config.distinctId = "tester-1";
    config.flushIntervalMs = 20;
    config.shutdownTimeoutMs = 1000;
    const int threads = std::atoi(argv[2]);
    const int events = std::atoi(argv[3]);

    std::atomic<bool> threadsKept{true};
    {
        PostHog::Client client(config);
        client.initialize();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&client, &threadsKept, t, events] {
                const std::string mine = telemetrytest::threadState();
                for (int i = 0; i < events; ++i) {
                    client.track("render-" + std::to_string(t), nlohmann::json{{"frame", i}});
                }
                if (telemetrytest::threadState() != mine) {
                    threadsKept = false;
                }
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
        client.shutdown();
    }

    if (telemetrytest::processState() != before) {
        return 3;
    }
    return threadsKept ? 0 : 4;
}
