// Many threads capturing while the sender posts: every message arrives exactly once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <thread>

#include "ClientFixture.h"
#include "OutputCapture.h"

namespace {

TEST(ConcurrencyTest, EightThreadsLoseAndDuplicateNothing) {
    testsupport::LoopbackHttpServer server;
    telemetrytest::OutputCapture output;
    auto config = telemetrytest::configFor(server);
    config.flushIntervalMs = 20;
    config.shutdownTimeoutMs = 120000;  // every item must arrive, however slow this build drains
    PostHog::Client client(config);
    client.initialize();

    constexpr int kThreads = 8;
    constexpr int kPerThread = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&client, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                client.track("event-" + id, nlohmann::json{{"thread", t}});
                client.logInfo("log-" + id);
                if (i % 10 == 0) {
                    client.setPersonProperties({{"seen", id}}, true);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    client.shutdown();

    std::multiset<std::string> received;
    for (const auto& request : server.requests()) {
        const auto body = nlohmann::json::parse(request.body);
        if (request.path == "/i/v1/logs") {
            for (const auto& record : body["resourceLogs"][0]["scopeLogs"][0]["logRecords"]) {
                received.insert(record["body"]["stringValue"].get<std::string>());
            }
        } else if (body["event"] == "$set") {
            received.insert("set-" + body["properties"]["$set_once"]["seen"].get<std::string>());
        } else {
            received.insert(body["event"].get<std::string>());
        }
    }
    std::multiset<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string id = std::to_string(t) + "-" + std::to_string(i);
            expected.insert("event-" + id);
            expected.insert("log-" + id);
            if (i % 10 == 0) {
                expected.insert("set-" + id);
            }
        }
    }
    EXPECT_EQ(received, expected);
    EXPECT_EQ(output.err(), "");
}

}  // namespace
