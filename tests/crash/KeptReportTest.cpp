// A crash report stays in the crash folder until a send of it is answered with success: a
// start whose send is refused, reset, answered 500 or never answered leaves it for a later
// start, which sends it once. Real client, loopback server, real files (Linux and Windows).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../telemetry/ClientFixture.h"
#include "CrashClaim.h"
#include "CrashHandler.h"
#include "LoopbackHttpServer.h"
#include "PostHogClient.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Runs whole plug-in starts against a loopback server and one crash folder. A test puts files into
// the folder, calls start() once for each run of the host, and then compares the requests the
// server got with the names left behind. The files in folder_ are what one start hands to the
// next, so the tests can also write by hand what an earlier start would have left.
class KeptReport : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.path() / "reports";
        // The folder must exist before the first start, because the tests place their reports in
        // it first.
        fs::create_directories(folder_);
    }

    fs::path reportFile() const { return folder_ / "pending_crash.txt"; }

    void writeReport(const std::string& signal = "SIGSEGV") {
        testsupport::writeFile(reportFile(),
                               "SIGNAL: " + signal + "\nTIME: 1700000000\nSTACKTRACE:\n  0x10\n");
    }

    // Names in the crash folder that hold a kept event (waiting or being sent).
    std::vector<std::string> keptEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            // A test for the prefix, whose final dot leaves out the fresh report itself. Names
            // with ".retry-", ".sending-" and ".claim-" after it all count, while a claimed
            // crash_metadata.txt does not.
            if (name.rfind("pending_crash.txt.", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    // One start of the plug-in: the client installs the handler and quits again. Its standard
    // error is returned.
    std::string start(int shutdownTimeoutMs = 3000) {
        PostHog::Config config = telemetrytest::configFor(server_);
        config.shutdownTimeoutMs = shutdownTimeoutMs;
        // A new client for each call, destroyed on return, so consecutive calls act like separate
        // runs of the host.
        PostHog::Client client(config);
        ::testing::internal::CaptureStderr();
        client.initialize();
        client.installCrashHandler(folder_.string());
        // Must come before the captured text is fetched: a send that is still open ends here at
        // the latest, and its "not delivered" line would otherwise be missed.
        client.shutdown();
        return ::testing::internal::GetCapturedStderr();
    }

    testsupport::TempDir dir_{"kept-report"};
    fs::path folder_;
    testsupport::LoopbackHttpServer server_;
};

// One way for a send to fail: "fail" breaks the server before the first start and "heal" repairs
// it before the second. The reset case needs no repair, because it is set for a single connection.
struct FailedSendCase {
    const char* name;
    std::function<void(testsupport::LoopbackHttpServer&)> fail;
    std::function<void(testsupport::LoopbackHttpServer&)> heal;
    int shutdownTimeoutMs;
};

// All cases share one folder and one server, so each must end with nothing kept, or the next would
// find two entries. Each goes through three starts: one that fails and keeps the report, one that
// delivers it, and one that has nothing left to send.
TEST_F(KeptReport, a_report_whose_first_send_fails_reaches_the_service_once_on_a_later_start) {
    const std::vector<FailedSendCase> cases = {
        {"refused", [](auto& s) { s.refuseConnections(); }, [](auto& s) { s.acceptConnections(); }, 3000},
        {"reset", [](auto& s) { s.resetNextConnections(1); }, [](auto&) {}, 3000},
        {"answered 500", [](auto& s) { s.setResponseStatus(500); }, [](auto& s) { s.setResponseStatus(200); },
         3000},
        // The quit's deadline cuts the unanswered transfer off long before its own time-out.
        {"never answered", [](auto& s) { s.setNeverAnswer(true); }, [](auto& s) { s.setNeverAnswer(false); },
         300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeReport();
        c.fail(server_);
        const std::string err = start(c.shutdownTimeoutMs);
        c.heal(server_);
        EXPECT_NE(err.find("[PostHog] Crash report not delivered (try 1 of 5): kept for the next start\n"),
                  std::string::npos)
            << err;
        // The kept event has moved to another name, which leaves the report's own path free for
        // the next crash.
        EXPECT_FALSE(fs::exists(reportFile()));
        ASSERT_EQ(keptEntries().size(), 1U);

        // Counted only after the failed start, since an attempt answered with 500 is a request the
        // server has seen too.
        const std::size_t before = server_.requestCount();
        start();
        ASSERT_EQ(server_.requestCount(), before + 1);
        const json body = json::parse(server_.requests().back().body);
        EXPECT_EQ(body["event"], "$exception");
        // This is the TIME line of the report, 1700000000, as UTC. The event keeps the moment of
        // the crash even when a later start sends it.
        EXPECT_EQ(body["properties"]["crash_timestamp"], "2023-11-14T22:13:20Z");
        EXPECT_TRUE(keptEntries().empty());

        start();  // delivered once: nothing is left to send
        EXPECT_EQ(server_.requestCount(), before + 1);
    }
}

// The try count has to survive from start to start, as each call uses a new client. Tries 1 to 4
// keep the event and the fifth drops it, so a service that refuses it for good does not leave it
// in the folder forever.
TEST_F(KeptReport, a_report_the_service_always_refuses_is_dropped_after_its_last_try) {
    writeReport();
    server_.setResponseStatus(500);
    for (int tries = 1; tries <= PostHog::CrashHandler::kMaxSendTries; ++tries) {
        SCOPED_TRACE(tries);
        const std::size_t before = server_.requestCount();
        const std::string err = start();
        EXPECT_EQ(server_.requestCount(), before + 1);  // one attempt per start
        const bool last = tries == PostHog::CrashHandler::kMaxSendTries;
        // The limit is written out as 5 in the expected text, so a change of kMaxSendTries must
        // change this line as well.
        EXPECT_NE(err.find("(try " + std::to_string(tries) + " of 5): " + (last ? "dropped" : "kept")),
                  std::string::npos)
            << err;
        EXPECT_EQ(keptEntries().size(), last ? 0U : 1U);
    }
    server_.setResponseStatus(200);
    const std::size_t before = server_.requestCount();
    start();
    // Even with the server answering 200 again, a dropped report does not come back.
    EXPECT_EQ(server_.requestCount(), before);
}

TEST_F(KeptReport, a_send_its_start_never_finished_is_taken_up_once_it_is_abandoned) {
    // The start that claimed these ended (killed) while they were on the wire: one claimed long
    // ago, one just now by a start that may still be sending it.
    const long long now = static_cast<long long>(std::time(nullptr));
    // The name carries the time of the claim. An hour old counts as abandoned, while the one
    // stamped with the present time may belong to a start that is still running and must be left
    // alone.
    const std::string abandoned = "pending_crash.txt.sending-1-" + std::to_string(now - 3600) + "-99999-0";
    const std::string recent = "pending_crash.txt.sending-1-" + std::to_string(now) + "-99999-1";
    testsupport::writeFile(folder_ / abandoned, R"({"event":"$exception","old":true})");
    testsupport::writeFile(folder_ / recent, R"({"event":"$exception","recent":true})");

    start();
    ASSERT_EQ(server_.requestCount(), 1U);
    // The stored event goes out exactly as the file holds it; it is not built anew.
    EXPECT_EQ(server_.requests()[0].body, R"({"event":"$exception","old":true})");
    EXPECT_EQ(server_.requests()[0].path, "/i/v0/e/");
    EXPECT_EQ(keptEntries(), std::vector<std::string>{recent});
}

// Here the earlier start ended while it still held the raw report, before an event was made of it.
// The report and its metadata belong together through the same ending after their names, so the
// event must take host_app from the claimed file and not from the current one.
TEST_F(KeptReport, a_report_claimed_by_a_start_that_ended_before_it_was_done_is_reported_later) {
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string abandoned = ".claim-0-" + std::to_string(now - 3600) + "-99999-0";
    const std::string recent = ".claim-0-" + std::to_string(now) + "-99999-1";
    testsupport::writeFile(folder_ / ("pending_crash.txt" + abandoned), "SIGNAL: SIGILL\n");
    testsupport::writeFile(folder_ / ("crash_metadata.txt" + abandoned), "host_app=Resolve\n");
    testsupport::writeFile(folder_ / ("pending_crash.txt" + recent), "SIGNAL: SIGFPE\n");
    // The running start's own side file stays its own.
    testsupport::writeFile(folder_ / "crash_metadata.txt", "host_app=Current\n");

    start();
    ASSERT_EQ(server_.requestCount(), 1U);
    const json p = json::parse(server_.requests()[0].body)["properties"];
    EXPECT_EQ(p["$exception_list"][0]["type"], "SIGILL");
    EXPECT_EQ(p["host_app"], "Resolve");
    // The recent claim keeps its name and is not sent, as its owner may still be at work on it.
    EXPECT_EQ(keptEntries(), std::vector<std::string>{"pending_crash.txt" + recent});
    EXPECT_EQ(testsupport::readFile(folder_ / "crash_metadata.txt"), "host_app=Current\n");
    // The claimed metadata goes away together with its report.
    EXPECT_FALSE(fs::exists(folder_ / ("crash_metadata.txt" + abandoned)));
}

// One start sends at most eight kept events, so a long backlog is spread over several starts: ten
// files give 8 requests and then the remaining 2.
TEST_F(KeptReport, a_start_sends_a_few_kept_reports_and_leaves_the_rest_to_the_next) {
    for (int i = 0; i < 10; ++i) {
        testsupport::writeFile(folder_ / ("pending_crash.txt.retry-1-1700000000-4242-" + std::to_string(i)),
                               R"({"event":"$exception"})");
    }
    start();
    EXPECT_EQ(server_.requestCount(), 8U);
    EXPECT_EQ(keptEntries().size(), 2U);
    start();
    EXPECT_EQ(server_.requestCount(), 10U);
    EXPECT_TRUE(keptEntries().empty());
}

TEST_F(KeptReport, with_the_opt_out_marker_kept_reports_are_deleted_unsent) {
    writeReport();
    // Refusing the connection keeps the report without a request being counted, which lets the
    // last check expect zero for the whole test.
    server_.refuseConnections();
    start();
    server_.acceptConnections();
    ASSERT_EQ(keptEntries().size(), 1U);

    // The marker lies in the profile folder named by the environment variable, which must be set,
    // because the path is built from its value.
    const fs::path marker = fs::path(std::getenv(telemetrytest::kProfileVariable)) / ".posthog_optout";
    testsupport::writeFile(marker, "");
    start();
    // Removed before the checks, so that the opt-out does not reach starts of later tests.
    fs::remove(marker);
    EXPECT_TRUE(keptEntries().empty());
    EXPECT_EQ(server_.requestCount(), 0U);
}

// A folder under the report's name would block the next crash report. One with content is moved
// aside and an empty one is deleted, with a different message for each. The last start shows that
// a normal report is sent again afterwards.
TEST_F(KeptReport, a_folder_at_the_report_path_is_cleared_for_the_next_report) {
    fs::create_directories(reportFile() / "inside");
    testsupport::writeFile(reportFile() / "inside" / "file.txt", "kept\n");
    const std::string err = start();
    EXPECT_NE(err.find("[PostHog] Moved " + reportFile().string() + " aside to "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(reportFile()));
    EXPECT_EQ(server_.requestCount(), 0U);

    fs::create_directory(reportFile());  // an empty one is removed
    EXPECT_NE(start().find("[PostHog] Removed " + reportFile().string() + ": not a regular file\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(reportFile()));

    writeReport();
    start();
    EXPECT_EQ(server_.requestCount(), 1U);
}

// The report is about 4 MiB, but only its first 65536 bytes are read. After the 27 bytes of the
// first two lines, 4367 whole frame lines of 15 bytes fit in there. That is still more than an
// event takes, so the frame count ends at kMaxEventFrames.
TEST_F(KeptReport, an_oversized_report_is_read_to_the_bound_and_sent_cut) {
    std::string text = "SIGNAL: SIGBUS\nSTACKTRACE:\n";
    while (text.size() < 4 * 1024 * 1024) {
        text += "  frame 0x1234\n";
    }
    testsupport::writeFile(reportFile(), text);
    const std::string err = start();
    EXPECT_NE(err.find("[PostHog] Crash report longer than 65536 bytes: only its start is read\n"),
              std::string::npos);
    ASSERT_EQ(server_.requestCount(), 1U);
    const json p = json::parse(server_.requests()[0].body)["properties"];
    EXPECT_EQ(p["crash_report_truncated"], true);
    EXPECT_EQ(p["$exception_list"][0]["stacktrace"]["frames"].size(), PostHog::CrashHandler::kMaxEventFrames);
    // A cut report counts as delivered like a whole one, so the rest of it is not kept for another
    // start.
    EXPECT_FALSE(fs::exists(reportFile()));
}

}  // namespace
