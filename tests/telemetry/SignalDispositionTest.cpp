// The sender's transfers leave the host's signal dispositions alone: libcurl, unless told
// otherwise, sets SIGPIPE to "ignore" for the whole process around each transfer and puts the
// old action back afterwards, so a host thread that looks at or installs its own SIGPIPE handler
// meanwhile sees ours, or has its new handler undone when the transfer ends.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ClientFixture.h"
#include "OutputCapture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::LoopbackHttpServer;

void hostPipeHandler(int) {}

TEST(SenderSignals, transfers_never_change_the_hosts_sigpipe_action) {
    struct sigaction own {};
    own.sa_handler = hostPipeHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGPIPE, &own, &previous), 0);

    LoopbackHttpServer server;
    telemetrytest::OutputCapture output;
    PostHog::Config config = telemetrytest::configFor(server);
    std::atomic<bool> sending{true};
    std::atomic<int> foreignActions{0};
    // A host thread that keeps reading its SIGPIPE action while the transfers run.
    std::thread watcher([&] {
        while (sending.load()) {
            struct sigaction now {};
            sigaction(SIGPIPE, nullptr, &now);
            if (now.sa_handler != hostPipeHandler) {
                foreignActions.fetch_add(1);
            }
        }
    });
    {
        PostHog::Client client(config);
        constexpr int kEvents = 60;
        for (int i = 0; i < kEvents; ++i) {
            client.track("e" + std::to_string(i), nlohmann::json::object());
            ASSERT_TRUE(server.waitForRequests(static_cast<std::size_t>(i) + 1, 5s));
        }
        client.shutdown();
    }
    sending = false;
    watcher.join();
    ASSERT_EQ(sigaction(SIGPIPE, &previous, nullptr), 0);
    EXPECT_EQ(foreignActions.load(), 0);
}

}  // namespace
