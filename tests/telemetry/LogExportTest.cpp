// Log export through a started client: queue-full policies, wake-ups, the request sent.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "ClientFixture.h"
#include "ClientImpl.h"
#include "OutputCapture.h"
#include "PostHogBuildSettings.h"
#include "SenderControl.h"

namespace {

using namespace std::chrono_literals;
using telemetrytest::configFor;
using telemetrytest::countOf;
using telemetrytest::logAll;
using telemetrytest::logBodies;
using testsupport::LoopbackHttpServer;

// What each request carried: the event name, or "log:" and the record bodies.
std::vector<std::string> describe(const std::vector<LoopbackHttpServer::Request>& requests) {
    // Keeps arrival order, so a comparison with the result checks both the content and the
    // sequence of the requests. Records sharing a request share one item: "a" and "b" together
    // read "log:a;b;", while two requests read "log:a;" and "log:b;".
    std::vector<std::string> items;
    for (const auto& request : requests) {
        if (request.path == "/i/v1/logs") {
            std::string text = "log:";
            for (const auto& body : logBodies(request)) {
                text += body + ";";
            }
            items.push_back(text);
        } else {
            // A capture request carries a single event, so it gives one name.
            items.push_back(nlohmann::json::parse(request.body)["event"].get<std::string>());
        }
    }
    return items;
}

// Tests build their client in the test body, after the fixture, so they can still change config
// first and output is already capturing when the client starts.
class LogExportTest : public ::testing::Test {
protected:
    LogExportTest() {
        config = configFor(server);
        // A minute is far longer than a test runs, so the periodic flush does not empty the queue
        // behind a test's back.
        config.flushIntervalMs = 60000;
        config.maxBatchSize = 100;  // records never wake the sender here
        config.maxQueueSize = 3;
    }

    // Has to run before anything is queued: the queue limits can be checked only while the sender
    // is busy and takes nothing out. Its own event shows up as "blocker", the first request in the
    // expected lists.
    void occupySender(PostHog::Client& client) { telemetrytest::occupySender(server, client); }

    // Behind the sender's slow transfer, the records "1", "2" and "3" fill the queue.
    void fillQueue(PostHog::Client& client) {
        occupySender(client);
        logAll(client, {"1", "2", "3"});
    }

    LoopbackHttpServer server;
    telemetrytest::OutputCapture output;
    PostHog::Config config;
};

// With three records waiting and a limit of three, trace and debug are turned away themselves
// instead of pushing out an older record, and each reports its own line.
TEST_F(LogExportTest, FullQueueDropsLowSeverityRecords) {
    PostHog::Client client(config);
    fillQueue(client);
    client.logTrace("trace");
    client.logDebug("debug");
    EXPECT_EQ(countOf(output.err(), "[PostHog] Dropping low-severity log (queue full)\n"), 2U);
    client.shutdown();
    // The drain at shutdown posts each waiting record as a request of its own, although
    // maxBatchSize would allow 100 in one.
    EXPECT_EQ(describe(server.requests()),
              (std::vector<std::string>{"blocker", "log:1;", "log:2;", "log:3;"}));
}

// Higher levels make room for themselves: "warn" pushes out "1" and "fatal" pushes out "2", which
// leaves "3", "warn" and "fatal". Eviction prints nothing, unlike a refusal.
TEST_F(LogExportTest, FullQueueEvictsTheOldestLogRecord) {
    PostHog::Client client(config);
    fillQueue(client);
    client.logWarn("warn");
    client.logFatal("fatal");
    EXPECT_EQ(output.err(), "");
    client.shutdown();
    EXPECT_EQ(describe(server.requests()),
              (std::vector<std::string>{"blocker", "log:3;", "log:warn;", "log:fatal;"}));
}

// Only log records can be evicted. The queue holds four events, already over its limit of three,
// and no record, so even an error-level record finds no place and is refused.
TEST_F(LogExportTest, QueueOfCaptureRequestsOnlyRefusesTheRecord) {
    PostHog::Client client(config);
    occupySender(client);
    client.track("e1", nlohmann::json::object());
    client.track("e2", nlohmann::json::object());
    client.track("e3", nlohmann::json::object());
    client.track("e4", nlohmann::json::object());  // capture requests are never refused
    client.logError("refused");
    EXPECT_EQ(output.err(), "[PostHog] Dropping log (queue full)\n");
    client.shutdown();
    EXPECT_EQ(describe(server.requests()), (std::vector<std::string>{"blocker", "e1", "e2", "e3", "e4"}));
}

// The queue is full with "e1", "old" and "e2". "new" takes the place of "old", the oldest log
// record, although "e1" has waited longer.
TEST_F(LogExportTest, EvictionSkipsCaptureRequests) {
    PostHog::Client client(config);
    occupySender(client);
    client.track("e1", nlohmann::json::object());
    client.logInfo("old");
    client.track("e2", nlohmann::json::object());
    client.logInfo("new");
    client.shutdown();
    EXPECT_EQ(describe(server.requests()), (std::vector<std::string>{"blocker", "e1", "e2", "log:new;"}));
}

TEST_F(LogExportTest, TenthRecordWakesTheSender) {
    // The client takes its configuration when it is constructed, so the batch size of ten and the
    // roomier queue are set before that.
    config.maxBatchSize = 10;
    config.maxQueueSize = 1000;
    PostHog::Client client(config);
    // After its first transfer the sender goes back to waiting on its 60-second deadline;
    // the pause leaves it ample time to get there.
    client.track("warm-up", nlohmann::json::object());
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 9; ++i) {
        client.logInfo(std::to_string(i));
    }
    // Nine records are one short of the batch size, so no second request may show up. The 300 ms
    // wait is what gives a premature wake-up time to be noticed.
    EXPECT_FALSE(server.waitForRequests(2, 300ms));
    // The tenth record reaches maxBatchSize and wakes the sender long before its deadline.
    client.logInfo("9");
    ASSERT_TRUE(server.waitForRequests(2, 5s));
    // Index 0 is the warm-up event. A woken sender puts all ten records into one request, where
    // the drain at shutdown sends them singly.
    EXPECT_EQ(logBodies(server.requests()[1]).size(), 10U);
}

TEST_F(LogExportTest, LogRequestHasUrlHeadersAndBody) {
    PostHog::Client client(config);
    // The attribute is a 64-bit integer, which the body carries as the string "12"; the warn level
    // becomes severityNumber 13.
    client.logWarn("disk almost full",
                   {PostHog::KeyValue{
                       "free_mb", std::make_shared<PostHog::AnyValue>(PostHog::AnyValue{std::int64_t{12}})}});
    client.shutdown();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/i/v1/logs");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer phc_test");
    // The exact text also pins down the sorted keys, the missing spaces and the absence of a
    // timestamp.
    EXPECT_EQ(requests[0].body,
              R"({"resourceLogs":[{"resource":{"attributes":[)"
              R"({"key":"service.name","value":{"stringValue":"Fringelux"}},)"
              R"({"key":"service.version","value":{"stringValue":"1.3.6"}}]},)"
              R"("scopeLogs":[{"logRecords":[{"attributes":[{"key":"free_mb","value":{"intValue":"12"}}],)"
              R"("body":{"stringValue":"disk almost full"},"severityNumber":13,"severityText":"WARN"}],)"
              R"("scope":{"name":"Fringelux","version":"1.3.6"}}]}]})");
}

TEST_F(LogExportTest, BuildLogRequestNeedsNoStartedClient) {
    PostHog::Config plain;
    plain.apiKey = "k";
    plain.host = "http://127.0.0.1:9";
    PostHog::Client client(plain);
    // Without appName and appVersion, the scope falls back to the library's own name and version.
    const auto request = client.buildLogRequest(PostHog::LogRecord::info("m"));
    EXPECT_EQ(request.url, "http://127.0.0.1:9/i/v1/logs");
    EXPECT_EQ(request.headers, (std::map<std::string, std::string>{{"Authorization", "Bearer k"},
                                                                   {"Content-Type", "application/json"}}));
    const auto body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body["resourceLogs"][0]["scopeLogs"][0]["scope"]["name"], PostHog::build::kLibraryName);
    EXPECT_EQ(body["resourceLogs"][0]["scopeLogs"][0]["scope"]["version"], "1.7.1");
    EXPECT_EQ(output.out(), "");  // nothing started
    // A lone lead byte is not valid UTF-8. Here the exception reaches the caller, because the
    // request is built directly in the call and not by the sender.
    EXPECT_THROW(client.buildLogRequest(PostHog::LogRecord::info("\xc3")), nlohmann::json::exception);
}

TEST_F(LogExportTest, BatchOfThreeIsOneRequestWithOneResourceAndScope) {
    const PostHog::Client::Impl impl(config);
    // The batch form takes a list of records and is called on Impl directly, so no sender or queue
    // decides how they are grouped.
    const auto request = impl.buildLogRequest({PostHog::LogRecord::info("a"),
                                               PostHog::LogRecord::withLevel(PostHog::LogLevel::ERROR, "b"),
                                               PostHog::LogRecord::info("c")});
    EXPECT_EQ(request.url, server.baseUrl() + "/i/v1/logs");
    const auto body = nlohmann::json::parse(request.body);
    ASSERT_EQ(body["resourceLogs"].size(), 1U);
    const auto& resource = body["resourceLogs"][0];
    EXPECT_EQ(resource["resource"]["attributes"],
              nlohmann::json::parse(R"([{"key":"service.name","value":{"stringValue":"Fringelux"}},)"
                                    R"({"key":"service.version","value":{"stringValue":"1.3.6"}}])"));
    ASSERT_EQ(resource["scopeLogs"].size(), 1U);
    const auto& records = resource["scopeLogs"][0]["logRecords"];
    ASSERT_EQ(records.size(), 3U);
    EXPECT_EQ(records[0]["body"]["stringValue"], "a");
    EXPECT_EQ(records[1]["body"]["stringValue"], "b");
    // ERROR keeps its own severity number inside a batch of INFO records, and the records stay in
    // the order given.
    EXPECT_EQ(records[1]["severityNumber"], 17);
    EXPECT_EQ(records[2]["body"]["stringValue"], "c");
}

}  // namespace
