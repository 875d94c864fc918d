// Many threads capturing while the sender posts: every message arrives exactly once, and each
// thread's messages arrive in the order it made them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "OutputCapture.h"
#include "SenderControl.h"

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

// Each thread alternates events and log records; the items of all requests, in the order the
// server received them, hold every thread's items in that thread's order. Once with a sender that
// posts as the threads go, once with the sender held in one slow transfer while they capture,
// so that everything waits in the queue and goes out in the drain.
class PerThreadOrderTest : public ::testing::TestWithParam<bool> {};

TEST_P(PerThreadOrderTest, EachThreadsItemsArriveInItsOrder) {
    const bool senderHeld = GetParam();
    testsupport::LoopbackHttpServer server;
    telemetrytest::OutputCapture output;
    auto config = telemetrytest::configFor(server);
    config.flushIntervalMs = 20;
    config.maxBatchSize = 4;
    config.maxQueueSize = 100000;  // no record is shed
    config.shutdownTimeoutMs = 120000;
    PostHog::Client client(config);
    client.initialize();
    if (senderHeld) {
        server.setResponseDelay(std::chrono::milliseconds(1500));
        client.track("blocker", nlohmann::json::object());
        ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
        server.setResponseDelay(std::chrono::milliseconds(0));
    }

    constexpr int kThreads = 8;
    constexpr int kPerThread = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&client, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                client.track("e" + id,
                             nlohmann::json{{"padding", std::string(static_cast<std::size_t>(i) * 20, 'p')}});
                client.logInfo("l" + id);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    client.shutdown();

    std::map<int, std::vector<std::string>> arrived;  // per thread, in arrival order
    for (const auto& request : server.requests()) {
        std::vector<std::string> items;
        if (request.path == "/i/v1/logs") {
            items = telemetrytest::logBodies(request);
        } else {
            items.push_back(nlohmann::json::parse(request.body)["event"].get<std::string>());
        }
        for (const auto& item : items) {
            if (item != "blocker") {
                arrived[std::stoi(item.substr(1, item.find('-') - 1))].push_back(item);
            }
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> expected;
        for (int i = 0; i < kPerThread; ++i) {
            const std::string id = std::to_string(t) + "-" + std::to_string(i);
            expected.push_back("e" + id);
            expected.push_back("l" + id);
        }
        EXPECT_EQ(arrived[t], expected) << "thread " << t;
    }
    EXPECT_EQ(output.err(), "");
}

INSTANTIATE_TEST_SUITE_P(SenderPostingOrHeld, PerThreadOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("SenderHeld") : std::string("SenderPosting");
                         });

}  // namespace
