// The queue and the sender thread against a real loopback server.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "ClientFixture.h"
#include "OutputCapture.h"
#include "SenderControl.h"

namespace {

using namespace std::chrono_literals;
using telemetrytest::configFor;
using telemetrytest::countOf;
using telemetrytest::logAll;
using telemetrytest::logBodies;
using testsupport::LoopbackHttpServer;

std::string eventName(const LoopbackHttpServer::Request& request) {
    return nlohmann::json::parse(request.body)["event"].get<std::string>();
}

class SenderTest : public ::testing::Test {
protected:
    SenderTest() {
        config = configFor(server);
        config.flushIntervalMs = 60000;  // no deadline wake-ups unless a test asks for them
    }

    void occupySender(PostHog::Client& client) { telemetrytest::occupySender(server, client); }

    // Returns once the sender is back to waiting on its deadline after a first transfer (the
    // pause leaves it ample time to get there).
    void letSenderIdle(PostHog::Client& client) {
        client.track("warm-up", nlohmann::json::object());
        ASSERT_TRUE(server.waitForRequests(1, 5s));
        std::this_thread::sleep_for(200ms);
    }

    LoopbackHttpServer server;
    telemetrytest::OutputCapture output;
    PostHog::Config config;
};

TEST_F(SenderTest, EventAppendedWhileTheSenderWaitsIsPostedAtOnce) {
    PostHog::Client client(config);
    client.initialize();
    std::this_thread::sleep_for(50ms);  // the sender is now waiting on its 60-second deadline
    client.track("now", nlohmann::json::object());
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    EXPECT_EQ(eventName(server.requests()[0]), "now");
}

TEST_F(SenderTest, LogRecordsBatchUntilAReadyRequest) {
    PostHog::Client client(config);
    occupySender(client);
    logAll(client, {"a", "b"});
    client.track("event", nlohmann::json::object());
    client.logInfo("c");
    ASSERT_TRUE(server.waitForRequests(4, 5s));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(requests[1].path, "/i/v1/logs");
    EXPECT_EQ(logBodies(requests[1]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(eventName(requests[2]), "event");
    EXPECT_EQ(logBodies(requests[3]), (std::vector<std::string>{"c"}));
}

TEST_F(SenderTest, TwelveRecordsGoAsTenAndTwo) {
    PostHog::Client client(config);
    occupySender(client);
    for (int i = 0; i < 12; ++i) {
        client.logInfo(std::to_string(i));
    }
    ASSERT_TRUE(server.waitForRequests(3, 5s));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(logBodies(requests[1]),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(logBodies(requests[2]), (std::vector<std::string>{"10", "11"}));
}

TEST_F(SenderTest, BatchSizeOfOneOrLessSendsEveryRecordAlone) {
    for (const int batchSize : {1, 0, -1}) {
        SCOPED_TRACE(batchSize);
        config.maxBatchSize = batchSize;
        PostHog::Client client(config);
        occupySender(client);
        const auto before = server.requestCount();
        logAll(client, {"a", "b", "c"});
        ASSERT_TRUE(server.waitForRequests(before + 3, 5s));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 3);
        EXPECT_EQ(logBodies(requests[before]), (std::vector<std::string>{"a"}));
        EXPECT_EQ(logBodies(requests[before + 1]), (std::vector<std::string>{"b"}));
        EXPECT_EQ(logBodies(requests[before + 2]), (std::vector<std::string>{"c"}));
    }
}

TEST_F(SenderTest, RecordsWithoutWakeUpGoTogetherAtTheDeadline) {
    config.flushIntervalMs = 1000;
    PostHog::Client client(config);
    client.initialize();
    std::this_thread::sleep_for(50ms);  // the sender now waits on its deadline, far ahead
    client.logInfo("x");
    client.logWarn("y");
    client.logError("z");
    EXPECT_EQ(server.requestCount(), 0U) << "log records do not wake the sender";
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(logBodies(requests[0]), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(SenderTest, ShutdownDrainsEverythingWithRecordsOnePerRequest) {
    PostHog::Client client(config);
    occupySender(client);
    logAll(client, {"r1", "r2"});
    client.track("last", nlohmann::json::object());
    client.logInfo("r3");
    server.setResponseDelay(0ms);
    client.shutdown();  // the sender is still in the blocker's transfer
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5U);
    EXPECT_EQ(logBodies(requests[1]), (std::vector<std::string>{"r1"}));
    EXPECT_EQ(logBodies(requests[2]), (std::vector<std::string>{"r2"}));
    EXPECT_EQ(eventName(requests[3]), "last");
    EXPECT_EQ(logBodies(requests[4]), (std::vector<std::string>{"r3"}));
    EXPECT_TRUE(output.out().ends_with("[PostHog] Shutdown complete\n"));
}

TEST_F(SenderTest, FlushReportsTimeOutOnlyWhenItemsStayQueued) {
    PostHog::Client client(config);
    letSenderIdle(client);
    client.flush(0);  // empty queue
    EXPECT_EQ(output.err(), "");
    client.logInfo("waits for the deadline");
    client.flush(0);
    EXPECT_EQ(output.err(), "[PostHog] Flush timeout\n");
    client.flush(120);
    EXPECT_EQ(countOf(output.err(), "[PostHog] Flush timeout\n"), 2U);
    client.track("wakes", nlohmann::json::object());  // takes the record along
    client.flush(5000);
    EXPECT_EQ(countOf(output.err(), "[PostHog] Flush timeout\n"), 2U);
}

TEST_F(SenderTest, RefusedConnectionFailsOnceAndTheNextItemIsSent) {
    PostHog::Client client(config);
    client.initialize();
    server.refuseConnections();
    client.track("refused", nlohmann::json::object());
    ASSERT_TRUE(output.waitForErr("[PostHog] Send failed: ", 5s));
    server.acceptConnections();
    client.track("delivered", nlohmann::json::object());
    client.shutdown();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(eventName(requests[0]), "delivered");
    EXPECT_EQ(countOf(output.err(), "[PostHog] Send failed: "), 1U);
}

TEST_F(SenderTest, ResetConnectionFailsOnceAndTheNextItemIsSent) {
    PostHog::Client client(config);
    server.resetNextConnections(1);
    client.track("reset", nlohmann::json::object());
    client.track("delivered", nlohmann::json::object());
    client.shutdown();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(eventName(requests[0]), "delivered");
    EXPECT_EQ(countOf(output.err(), "[PostHog] Send failed: "), 1U);
    EXPECT_EQ(server.connectionCount(), 2U);  // one connection per request, none retried
}

TEST_F(SenderTest, SilentServerCostsOneTransferItsTimeOut) {
    PostHog::Client client(config);
    server.setNeverAnswer(true);
    client.track("unanswered", nlohmann::json::object());
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    server.setNeverAnswer(false);
    // The sender is stuck in the transfer; callers still return without waiting for it.
    for (int i = 0; i < 20; ++i) {
        client.track("queued-" + std::to_string(i), nlohmann::json::object());
    }
    EXPECT_EQ(server.requestCount(), 1U);
    EXPECT_EQ(output.err(), "");
    ASSERT_TRUE(output.waitForErr("[PostHog] Send failed: ", 15s));
    client.shutdown();
    EXPECT_EQ(server.requestCount(), 21U);
    EXPECT_EQ(countOf(output.err(), "[PostHog] Send failed: "), 1U);
}

TEST_F(SenderTest, ResponseIsNotReadButGoesToStandardOutput) {
    // No response handler is installed: the HTTP library's default prints the body.
    server.setResponseBody("{\"status\":1}");
    PostHog::Client client(config);
    client.track("e", nlohmann::json::object());
    client.shutdown();
    EXPECT_NE(output.out().find("{\"status\":1}"), std::string::npos);
    EXPECT_EQ(output.err(), "");
}

TEST_F(SenderTest, UndeliverableLogBatchIsDroppedAndTheSenderGoesOn) {
    PostHog::Client client(config);
    occupySender(client);
    logAll(client, {"bad \xff text", "same batch"});
    client.track("after", nlohmann::json::object());
    ASSERT_TRUE(server.waitForRequests(2, 5s));
    client.shutdown();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(eventName(requests[1]), "after");
    EXPECT_EQ(countOf(output.err(), "[PostHog] Dropped log batch: "), 1U);
}

}  // namespace
