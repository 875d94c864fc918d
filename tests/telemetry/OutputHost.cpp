// A host whose standard streams are whatever its parent made them (a pipe without a reader, one
// nobody drains): it starts the analytics client against the loopback server named on its
// command line, tracks events from several threads, shuts the client down and exits 0, unless
// the client changed what is the host's own: the status flags of descriptors 1 and 2 (exit 3),
// or SIGPIPE's disposition or the threads' signal mask (exit 4).
//
//     telemetry_output_host <server base address> <threads> <events per thread>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PostHogClient.h"

namespace {

struct SignalState {
    struct sigaction action {};
    sigset_t mask{};
    bool pipeBlocked = false;
};

SignalState signalState() {
    SignalState state;
    sigaction(SIGPIPE, nullptr, &state.action);
    pthread_sigmask(SIG_SETMASK, nullptr, &state.mask);
    state.pipeBlocked = sigismember(&state.mask, SIGPIPE) == 1;
    return state;
}

// The handler only: a disposition put back through sigaction(2) carries the C library's
// SA_RESTORER flag, which one the process started with does not.
bool sameSignals(const SignalState& a, const SignalState& b) {
    return a.action.sa_handler == b.action.sa_handler && a.pipeBlocked == b.pipeBlocked;
}

// The mask is the thread's own. The disposition is compared only once the client has shut down:
// while a transfer runs, libcurl ignores SIGPIPE process-wide and puts it back afterwards.
bool sameMask(const SignalState& a, const SignalState& b) {
    return a.pipeBlocked == b.pipeBlocked;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const int flagsOut = ::fcntl(1, F_GETFL);
    const int flagsErr = ::fcntl(2, F_GETFL);
    const SignalState before = signalState();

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

    bool threadSignalsKept = true;
    {
        PostHog::Client client(config);
        client.initialize();
        std::vector<std::thread> workers;
        std::vector<char> kept(static_cast<std::size_t>(threads), 1);
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&client, &kept, &before, t, events] {
                const SignalState mine = signalState();
                for (int i = 0; i < events; ++i) {
                    client.track("render-" + std::to_string(t), nlohmann::json{{"frame", i}});
                }
                kept[static_cast<std::size_t>(t)] = sameMask(mine, signalState()) && sameMask(mine, before);
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
        client.shutdown();
        for (const char k : kept) {
            threadSignalsKept = threadSignalsKept && k != 0;
        }
    }

    if (::fcntl(1, F_GETFL) != flagsOut || ::fcntl(2, F_GETFL) != flagsErr) {
        return 3;
    }
    if (!threadSignalsKept || !sameSignals(before, signalState())) {
        return 4;
    }
    return 0;
}
