// Start-up of the client: reporting switch, distinct id, start line, thread life.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "ClientFixture.h"
#include "MachineID.h"
#include "OutputCapture.h"
#include "PostHogBuildSettings.h"
#include "TempDir.h"
#include "TestPlatform.h"

namespace {

using telemetrytest::configFor;
using telemetrytest::countOf;
using telemetrytest::kProfileVariable;
using testsupport::LoopbackHttpServer;

using testsupport::platform::threadCount;

// The thread count once it reaches `expected`, or after two seconds. A joined thread can still be
// listed for a moment: the kernel wakes the joiner before it removes the finished task.
std::size_t threadCountSettlingAt(std::size_t expected) {
    // At most 200 waits of 10 ms make the two seconds. The count is read once more at the end, so
    // a caller whose expectation failed sees the real number.
    for (int i = 0; i < 200 && threadCount() != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return threadCount();
}

// Each test gets a fresh server and output capture, both ready before its body runs. Clients are
// local to the bodies and so are destroyed before these members, which means that lines printed by
// a client's destructor are still captured.
class StartupTest : public ::testing::Test {
protected:
    // The file must exist before initialize() runs. Its text is arbitrary, since the tests rely
    // only on its presence in the test home folder.
    void writeOptOutMarker() {
        testsupport::writeFile(testsupport::testHome() / ".posthog_optout", "ignored");
    }

    LoopbackHttpServer server;
    telemetrytest::OutputCapture output;
};

TEST_F(StartupTest, ConstructAndDestroyPrintsNothingAndStartsNoThread) {
    // Taken after the fixture is built, so threads that belong to its members are already in the
    // baseline.
    const auto before = threadCount();
    {
        PostHog::Client client(configFor(server));
        EXPECT_EQ(threadCount(), before);
        EXPECT_FALSE(client.isEnabled());
        EXPECT_EQ(client.getDistinctId(), "");
        client.flush(0);  // empty queue: silent, starts nothing
        // Shutting down a client that was never started prints no "Shutdown complete" line, as the
        // empty output below shows.
        client.shutdown();
        EXPECT_EQ(threadCount(), before);
    }
    EXPECT_EQ(output.out(), "");
    EXPECT_EQ(output.err(), "");
}

TEST_F(StartupTest, StartLineShowsShortIdAndSecondInitializeIsSilent) {
    auto config = configFor(server);
    config.distinctId = "abc";
    PostHog::Client client(config);
    EXPECT_TRUE(client.initialize());
    // The three-character id is shorter than the eight shown in the start line, so it appears
    // whole, and the dots follow it all the same.
    EXPECT_EQ(client.getDistinctId(), "abc");
    EXPECT_TRUE(client.isEnabled());
    EXPECT_EQ(output.out(), "[PostHog] Initialized, distinct_id: abc...\n");
    // A repeated call reports success again but adds no second start line. The two shutdown()
    // calls below likewise give one closing line between them.
    EXPECT_TRUE(client.initialize());
    EXPECT_EQ(output.out(), "[PostHog] Initialized, distinct_id: abc...\n");
    client.shutdown();
    client.shutdown();
    EXPECT_EQ(output.out(), "[PostHog] Initialized, distinct_id: abc...\n[PostHog] Shutdown complete\n");
}

TEST_F(StartupTest, LongIdIsCutToEightCharactersInTheStartLine) {
    auto config = configFor(server);
    config.distinctId = "0123456789abcdef";
    PostHog::Client client(config);
    client.initialize();
    // The cut affects the printed line alone: of the 16 characters, "01234567" is shown, while the
    // client keeps the full id for its messages.
    EXPECT_EQ(client.getDistinctId(), "0123456789abcdef");
    EXPECT_NE(output.out().find("[PostHog] Initialized, distinct_id: 01234567...\n"), std::string::npos);
}

TEST_F(StartupTest, WithoutConfiguredIdTheMachineIdentifierOrUnknownIsUsed) {
    auto config = configFor(server);
    config.distinctId.clear();
    PostHog::Client client(config);
    // The fallback id holds the time of initialize() in whole seconds. Reading the clock on both
    // sides of the call gives the limits it must lie between, equal values included.
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    client.initialize();
    const auto after =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string machine = PostHog::MachineID::getHashedMacId();
    // Which branch runs depends on the machine: one without a usable identifier returns an empty
    // string here, and the client must then have made its own id.
    if (!machine.empty()) {
        EXPECT_EQ(client.getDistinctId(), machine);
    } else {
        const std::string id = client.getDistinctId();
        ASSERT_EQ(id.rfind("unknown-", 0), 0U) << id;
        // "unknown-" is eight characters long, so "unknown-1700000000" leaves 1700000000 to be
        // parsed.
        const long long seconds = std::stoll(id.substr(8));
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);
    }
}

TEST_F(StartupTest, EmptyAppNameVersionAndHostGetTheDefaults) {
    {
        // Name and version: seen in a message that really goes out.
        auto config = configFor(server);
        config.appName.clear();
        config.appVersion.clear();
        PostHog::Client client(config);
        // No initialize() is needed before this, since the first capture starts the client.
        client.track("e", nlohmann::json::object());
        client.shutdown();
        // Read only after shutdown(), which sends what is still queued before it returns; earlier,
        // the request might not have arrived yet.
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1U);
        const auto properties = nlohmann::json::parse(requests[0].body)["properties"];
        EXPECT_EQ(properties["$lib"], PostHog::build::kLibraryName);
        EXPECT_EQ(properties["$lib_version"], "1.7.1");
    }
    // Host: nothing may leave the machine, so only the prepared URL is looked at.
    PostHog::Config config;
    config.host.clear();
    config.distinctId = "d";
    // Must be off before initialize(): this client has the real default host, and a disabled
    // client still builds its log request, so the URL can be checked without sending.
    config.enabled = false;
    PostHog::Client client(config);
    client.initialize();
    EXPECT_EQ(client.buildLogRequest(PostHog::LogRecord::info("x")).url,
              std::string(PostHog::build::kDefaultHost) + "/i/v1/logs");
    // A new Config already carries the default host, which is why the case above had to clear it
    // to reach the client's own replacement.
    EXPECT_EQ(PostHog::Config().host, PostHog::build::kDefaultHost);
}

TEST_F(StartupTest, OptOutMarkerDisablesReportingButTheSenderStillRuns) {
    writeOptOutMarker();
    const auto before = threadCount();
    {
        PostHog::Client client(configFor(server));
        client.initialize();
        // The one extra thread is the sender. It starts even with reporting off, so a later
        // setEnabled(true) finds it running.
        EXPECT_EQ(threadCount(), before + 1);
        EXPECT_FALSE(client.isEnabled());
        // Events, exceptions, person properties and log lines are each tried once. The exact
        // output below holds no "Queued event" line, so the event was dropped before the queue and
        // not merely left unsent.
        client.track("e", nlohmann::json::object());
        client.trackException("T", "m", "c", {});
        client.setPersonProperties({{"a", "b"}}, false);
        client.logError("dropped");
        client.shutdown();
        EXPECT_EQ(threadCountSettlingAt(before), before);
    }
    EXPECT_EQ(output.out(),
              "[PostHog] Analytics disabled via ~/.posthog_optout\n"
              "[PostHog] Initialized, distinct_id: tester-1...\n"
              "[PostHog] Shutdown complete\n");
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(StartupTest, SetEnabledTurnsReportingBackOn) {
    writeOptOutMarker();
    PostHog::Client client(configFor(server));
    client.initialize();
    // Called after initialize(), because that is where the marker switches reporting off.
    client.setEnabled(true);
    EXPECT_TRUE(client.isEnabled());
    client.track("after_opt_in", nlohmann::json::object());
    client.shutdown();
    EXPECT_EQ(server.requestCount(), 1U);
}

// The opt-out line belongs to the marker file. A client switched off by its configuration shows
// the normal start line and nothing else.
TEST_F(StartupTest, DisabledConfigurationPrintsNoOptOutLine) {
    auto config = configFor(server);
    config.enabled = false;
    PostHog::Client client(config);
    client.initialize();
    EXPECT_FALSE(client.isEnabled());
    EXPECT_EQ(output.out(), "[PostHog] Initialized, distinct_id: tester-1...\n");
}

TEST_F(StartupTest, WithoutHomeTheMarkerHasNoEffect) {
    writeOptOutMarker();
    // Copied into a string, since changing the environment can invalidate the pointer getenv
    // returned. The value is put back after the loop so that later tests find their home folder.
    const std::string home = std::getenv(kProfileVariable);
    // The first pass removes the variable, the second sets it to an empty text; both must count as
    // having no home folder.
    for (const bool unset : {true, false}) {
        if (unset) {
            ::unsetenv(kProfileVariable);
        } else {
            ::setenv(kProfileVariable, "", 1);
        }
        // A new client for each pass, because a client that was shut down can't be started again.
        PostHog::Client client(configFor(server));
        client.initialize();
        EXPECT_TRUE(client.isEnabled());
        client.shutdown();
    }
    ::setenv(kProfileVariable, home.c_str(), 1);
    EXPECT_EQ(output.out().find("disabled"), std::string::npos);
}

// The start line must come before the "Queued event" line, which shows that track() initializes
// the client first and then queues the same event without losing it.
TEST_F(StartupTest, FirstCaptureStartsTheClient) {
    PostHog::Client client(configFor(server));
    client.track("first", nlohmann::json::object());
    EXPECT_TRUE(client.isEnabled());
    client.shutdown();
    EXPECT_EQ(server.requestCount(), 1U);
    EXPECT_EQ(output.out(),
              "[PostHog] Initialized, distinct_id: tester-1...\n"
              "[PostHog] Queued event: first\n"
              "[PostHog] Shutdown complete\n");
}

// The automatic start on first capture must not revive a stopped client: the late calls send
// nothing and "Initialized" is still printed once.
TEST_F(StartupTest, AShutDownClientStaysDown) {
    PostHog::Client client(configFor(server));
    client.initialize();
    client.shutdown();
    client.track("late", nlohmann::json::object());
    client.logError("late");
    EXPECT_FALSE(client.isEnabled());
    client.shutdown();
    EXPECT_EQ(server.requestCount(), 0U);
    EXPECT_EQ(countOf(output.out(), "Initialized"), 1U);
}

TEST(ConfigTest, FromEnvOverridesOnlySetVariables) {
    ::setenv("POSTHOG_API_KEY", "env-key", 1);
    ::setenv("POSTHOG_HOST", "", 1);
    ::setenv("POSTHOG_APP_NAME", "EnvApp", 1);
    ::unsetenv("POSTHOG_APP_VERSION");
    const auto config = PostHog::Config::fromEnv();
    EXPECT_EQ(config.apiKey, "env-key");
    // POSTHOG_HOST is set but empty, and that counts as not set, so the default host stays.
    EXPECT_EQ(config.host, PostHog::Config().host);
    EXPECT_EQ(config.appName, "EnvApp");
    // The version stays empty in the configuration; the client fills in its default later, when it
    // builds messages.
    EXPECT_EQ(config.appVersion, "");
    EXPECT_EQ(config.flushIntervalMs, 30000);
    EXPECT_EQ(config.maxBatchSize, 10);
    EXPECT_EQ(config.maxQueueSize, 1000U);
    EXPECT_TRUE(config.enabled);
}

}  // namespace
