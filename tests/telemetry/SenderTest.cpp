// The queue and the sender thread against a real loopback server.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "OutputCapture.h"
#include "SenderControl.h"
#include "TestPlatform.h"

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

// Each event is appended just as the sender finishes the previous transfer and goes back to
// waiting on its 60-second deadline: none may wait for that deadline.
TEST_F(SenderTest, EventsAppendedAsTheSenderGoesBackToWaitingArePostedAtOnce) {
    PostHog::Client client(config);
    client.initialize();
    for (std::size_t i = 0; i < 150; ++i) {
        client.track("e" + std::to_string(i), nlohmann::json::object());
        ASSERT_TRUE(server.waitForRequests(i + 1, 10s)) << "event " << i;
    }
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

TEST_F(SenderTest, ResponseBodyIsReadAndDiscarded) {
    // Command-line hosts use standard output for their own data: no body may reach it.
    server.setResponseBody("{\"status\":1}");
    PostHog::Client client(config);
    client.track("e", nlohmann::json::object());
    client.shutdown();
    ASSERT_EQ(server.requestCount(), 1U);
    EXPECT_EQ(output.out().find("status"), std::string::npos) << output.out();
    EXPECT_TRUE(output.out().ends_with("[PostHog] Queued event: e\n[PostHog] Shutdown complete\n"));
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

// Shutdown runs on the host's thread at quit: the drain has one deadline, whatever the
// service does.
class ShutdownDeadline : public SenderTest {
protected:
    static constexpr int kEvents = 20;
    static constexpr auto kDeadline = 1000ms;
    // Far below the 10 s a single unanswered transfer would take without the deadline.
    static constexpr auto kMargin = 1500ms;

    ShutdownDeadline() { config.shutdownTimeoutMs = static_cast<int>(kDeadline.count()); }

    void trackAll(PostHog::Client& client) {
        for (int i = 0; i < kEvents; ++i) {
            client.track("queued-" + std::to_string(i), nlohmann::json::object());
        }
    }
    std::chrono::milliseconds timedShutdown(PostHog::Client& client) {
        const auto start = std::chrono::steady_clock::now();
        client.shutdown();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     start);
    }
};

TEST_F(ShutdownDeadline, ServerThatNeverAnswersCostsTheDeadlineAndTheRestIsCounted) {
    server.setNeverAnswer(true);
    PostHog::Client client(config);
    trackAll(client);
    ASSERT_TRUE(server.waitForRequests(1, 5s));  // the first event is in its transfer

    const auto took = timedShutdown(client);
    EXPECT_LT(took, kDeadline + kMargin);
    EXPECT_GE(took, kDeadline - 100ms) << "the transfer in hand gets what remains of the deadline";
    EXPECT_EQ(server.requestCount(), 1U);
    // The abandoned transfer and the 19 never started: one line, no "Send failed" per item.
    EXPECT_EQ(output.err(), "[PostHog] Shutdown deadline passed: dropped 20 unsent items\n");
    EXPECT_TRUE(output.out().ends_with("[PostHog] Shutdown complete\n"));
}

TEST_F(ShutdownDeadline, RefusingServerCostsNothingAndEveryEventIsTried) {
    config.shutdownTimeoutMs = 60000;  // every event is tried, however slow this build is
    server.refuseConnections();
    PostHog::Client client(config);
    trackAll(client);
    const auto took = timedShutdown(client);
    EXPECT_LT(took, kDeadline) << "refused connections fail at once";
    EXPECT_EQ(countOf(output.err(), "[PostHog] Send failed: "), static_cast<std::size_t>(kEvents));
    EXPECT_EQ(countOf(output.err(), "Shutdown deadline passed"), 0U);
}

TEST_F(ShutdownDeadline, HealthyServerReceivesEverythingInOrder) {
    config.shutdownTimeoutMs = 60000;  // a slow build must not turn this into a drop
    PostHog::Client client(config);
    occupySender(client);
    trackAll(client);  // all still queued when the drain starts
    client.shutdown();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(kEvents) + 1);
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(eventName(requests[static_cast<std::size_t>(i) + 1]), "queued-" + std::to_string(i));
    }
    EXPECT_EQ(output.err(), "");
}

TEST_F(ShutdownDeadline, NoTimeAllowedDropsWhatIsQueuedAtOnce) {
    config.shutdownTimeoutMs = 0;
    server.setNeverAnswer(true);
    PostHog::Client client(config);
    trackAll(client);
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    EXPECT_LT(timedShutdown(client), kMargin);
    EXPECT_EQ(output.err(), "[PostHog] Shutdown deadline passed: dropped 20 unsent items\n");
}

using testsupport::platform::processCpuSeconds;

// A flush interval of 0 or less means "no deadline": the idle sender sleeps until there is
// work or a stop, and what is queued still goes out at once.
TEST_F(SenderTest, NonPositiveIntervalWaitsIdleAndStillSendsAtOnce) {
    for (const int interval : {0, -1}) {
        SCOPED_TRACE(interval);
        config.flushIntervalMs = interval;
        PostHog::Client client(config);
        client.initialize();
        std::this_thread::sleep_for(50ms);
        // A spinning sender would burn about a whole second of CPU here.
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(1s);
        EXPECT_LT(processCpuSeconds() - before, 0.2);

        const auto sent = server.requestCount();
        client.track("now", nlohmann::json::object());
        ASSERT_TRUE(server.waitForRequests(sent + 1, 5s));
        client.logInfo("single record");  // no deadline to pick it up later: it wakes the sender
        ASSERT_TRUE(server.waitForRequests(sent + 2, 5s));
        EXPECT_EQ(logBodies(server.requests()[sent + 1]), (std::vector<std::string>{"single record"}));
        client.shutdown();
    }
}

}  // namespace
