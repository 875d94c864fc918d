// The next start: a report that a crashed run left is read when the client installs the
// crash handler, tested with the two-address rule, sent as a "$exception" event to the
// loopback server with its metadata and log lines, and deleted with its side files.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../telemetry/ClientFixture.h"
#include "ChildProcess.h"
#include "CrashHandler.h"
#include "LoopbackHttpServer.h"
#include "PostHogClient.h"
#include "ReportText.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gets its own temporary directory and loopback server. SetUp only names the reports
// folder and does not create it, so a test that writes a report by hand creates the folder first,
// while the others let the crashed child fill it.
class NextStart : public ::testing::Test {
protected:
    void SetUp() override { folder_ = dir_.path() / "reports"; }

    fs::path reportFile() const { return folder_ / "pending_crash.txt"; }
    fs::path metadataFile() const { return folder_ / "crash_metadata.txt"; }
    fs::path logSettingsFile() const { return folder_ / "crash_logfile.txt"; }

    // A real crash of the helper program leaves the report.
    void crashChild(const std::vector<std::string>& extra = {}, const char* mode = "segv-16") {
        // The child takes the crash mode first and the report folder second, with optional flags
        // after them.
        std::vector<std::string> args{mode, folder_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto result = crashtest::runChild(crashtest::childProgram(), args, dir_.path());
        // A failed ASSERT leaves only this helper, not the test that called it, so the calling
        // test would run on without a report.
        ASSERT_TRUE(result.signaled());
        ASSERT_TRUE(fs::exists(reportFile()));
    }

    // Writes the two side files directly instead of through the client, whose setters only warn
    // until the handler is installed. They have to be in place before startAndCollect(), because
    // the install step is what reads the report and deletes the files. The reports folder must
    // already exist.
    void writeSideFiles(const std::string& metadata, const fs::path& logFile, int maxLines) {
        testsupport::writeFile(metadataFile(), metadata);
        testsupport::writeFile(logSettingsFile(),
                               "path=" + logFile.string() + "\nmaxLines=" + std::to_string(maxLines) + "\n");
    }

    // Starts a client against the loopback server, installs the handler, drains the sender.
    // Returns what the client printed on standard output.
    std::string startAndCollect() {
        // A new client per call stands for a new program start, so a test can call this several
        // times against the same server.
        PostHog::Client client(telemetrytest::configFor(server_));
        ::testing::internal::CaptureStdout();
        client.initialize();
        client.installCrashHandler(folder_.string());
        // The report is queued during the install call. Shutting down before returning lets the
        // callers count requests at once, without waiting for a sender that is still busy.
        client.shutdown();
        return ::testing::internal::GetCapturedStdout();
    }

    void expectAllFilesGone() const {
        EXPECT_FALSE(fs::exists(reportFile()));
        EXPECT_FALSE(fs::exists(metadataFile()));
        EXPECT_FALSE(fs::exists(logSettingsFile()));
    }

    testsupport::TempDir dir_{"next-start"};
    fs::path folder_;
    testsupport::LoopbackHttpServer server_;
};

TEST_F(NextStart, sends_a_real_crash_with_metadata_log_lines_and_frames) {
    crashChild();
    // Read before the client starts, since the start deletes the file. The parsed time, load
    // address and frames differ from run to run, so they serve as the expected values further
    // down.
    const std::string reportText = testsupport::readFile(reportFile());
    const auto report = PostHog::CrashHandler::parseReport(reportText);
    const fs::path log = dir_.path() / "host.log";
    testsupport::writeFile(log, "line 1\nline 2\nline 3\nline 4\n");
    // The doubled backslash puts a backslash and an n into the file, which keeps the entry on one
    // line. The event must carry a real line feed in their place.
    writeSideFiles("host_app=After Effects\nnote=two\\nlines\n", log, 3);

    const std::string out = startAndCollect();

    EXPECT_NE(out.find("[PostHog] Crash handler installed: " + reportFile().string() + "\n"),
              std::string::npos);
    EXPECT_NE(out.find("[PostHog] Found crash report from our module: SIGSEGV\n"), std::string::npos);
    EXPECT_NE(out.find("[PostHog] Attached 3 lines from log file\n"), std::string::npos);
    EXPECT_NE(out.find("[PostHog] Queued crash report: SIGSEGV\n"), std::string::npos);
    // The files must be gone once the report has been handed over, or the next start would send
    // the same crash again.
    expectAllFilesGone();

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/i/v0/e/");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const json body = json::parse(requests[0].body);
    EXPECT_EQ(body["api_key"], "phc_test");
    EXPECT_EQ(body["event"], "$exception");
    EXPECT_EQ(body["distinct_id"], telemetrytest::configFor(server_).distinctId);
    const json& p = body["properties"];
    EXPECT_EQ(p["$lib"], "Fringelux");
    EXPECT_EQ(p["$lib_version"], "1.3.6");
    EXPECT_EQ(p["crash_from_previous_session"], true);
    EXPECT_EQ(p["crash_timestamp"], PostHog::CrashHandler::formatCrashTime(report.time));
    EXPECT_EQ(p["load_address"], report.loadAddress);
    // The report holds the resolved path of the program, so symbolic links in the expected path
    // are resolved as well.
    EXPECT_EQ(p["exec_path"], fs::canonical(crashtest::childProgram()).string());
    EXPECT_EQ(p["host_app"], "After Effects");
    EXPECT_EQ(p["note"], "two\nlines");
    EXPECT_EQ(p["recent_logs"], "line 2\nline 3\nline 4");

    ASSERT_EQ(p["$exception_list"].size(), 1U);
    const json& exception = p["$exception_list"][0];
    EXPECT_EQ(exception["type"], "SIGSEGV");
    // The mode segv-16 faults at address 16, which the report gives in hex as 0x10.
    EXPECT_EQ(exception["value"], "Segmentation Fault at address 0x10 (address not mapped to object)");
    EXPECT_EQ(exception["mechanism"], json({{"handled", false}, {"synthetic", false}}));
    EXPECT_EQ(exception["stacktrace"]["type"], "raw");
    const json& frames = exception["stacktrace"]["frames"];
    const auto frameLines = crashtest::splitLines(report.details);
    // Has to be an ASSERT: the loop below indexes both lists with one counter, and a shorter
    // frameLines would be read past its end.
    ASSERT_EQ(frames.size(), frameLines.size());
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Each frame is sent as its raw address line in the function field, in the order of the
        // report and marked unresolved. The file, line and module keys are left out, not sent
        // empty.
        EXPECT_EQ(frames[i]["function"], frameLines[i]);
        EXPECT_EQ(frames[i]["platform"], "custom");
        EXPECT_EQ(frames[i]["in_app"], true);
        EXPECT_EQ(frames[i]["resolved"], false);
        EXPECT_FALSE(frames[i].contains("filename"));
        EXPECT_FALSE(frames[i].contains("lineno"));
        EXPECT_FALSE(frames[i].contains("module"));
    }
}

TEST_F(NextStart, a_terminate_report_with_known_bounds_is_ignored_and_deleted) {
    // The extra flag makes the child leave its TERMINATE report in place. Without it the same mode
    // ends with a SIGABRT report, as the next test shows.
    crashChild({"--keep-terminate-report"}, "terminate-exception");
    writeSideFiles("a=b\n", dir_.path() / "host.log", 50);

    const std::string out = startAndCollect();
    EXPECT_NE(out.find("[PostHog] Ignoring crash report (not from our module): TERMINATE\n"),
              std::string::npos);
    EXPECT_EQ(server_.requestCount(), 0U);
    // An ignored report is used up too: nothing is sent, yet the report and both side files are
    // removed.
    expectAllFilesGone();
}

TEST_F(NextStart, an_uncaught_exception_arrives_as_the_sigabrt_report) {
    // std::terminate ends in abort() by default, so the signal that follows the uncaught exception
    // is SIGABRT.
    crashChild({}, "terminate-exception");
    const std::string out = startAndCollect();
    EXPECT_NE(out.find("[PostHog] Found crash report from our module: SIGABRT\n"), std::string::npos);
    ASSERT_EQ(server_.requestCount(), 1U);
    const json body = json::parse(server_.requests()[0].body);
    // The text for an abort is the bare description, without the address and reason that a
    // segmentation fault carries.
    EXPECT_EQ(body["properties"]["$exception_list"][0]["value"], "Aborted");
    expectAllFilesGone();
}

// One row of the table: text is the whole content of the report file, and sent says whether the
// start should produce a request.
struct HandWrittenCase {
    const char* name;
    const char* text;
    bool sent;
};

TEST_F(NextStart, applies_the_two_address_rule_to_hand_written_reports) {
    // The module covers 0x1000 up to but not including 0x1100, so 0x1001 and 0x1002 lie inside and
    // 0x9000 outside. One frame inside is too few and two are enough. A size of 0 means that the
    // bounds are unknown; the report then goes out although its only frame could not be matched.
    // The empty file has no bounds either. Keep that row last, because the checks after the loop
    // look at the latest request.
    const std::vector<HandWrittenCase> cases = {
        {"foreign frames",
         "SIGNAL: SIGSEGV\nLOAD_ADDR: 0x1000\nMODULE_SIZE: 0x100\nSTACKTRACE:\n  0x9000\n  0x9001\n", false},
        {"one frame inside",
         "SIGNAL: SIGSEGV\nLOAD_ADDR: 0x1000\nMODULE_SIZE: 0x100\nSTACKTRACE:\n  0x1001\n  0x9001\n", false},
        {"two frames inside",
         "SIGNAL: SIGSEGV\nLOAD_ADDR: 0x1000\nMODULE_SIZE: 0x100\nSTACKTRACE:\n  0x1001\n  0x1002\n", true},
        {"unknown size", "SIGNAL: SIGBUS\nLOAD_ADDR: 0x1000\nMODULE_SIZE: 0x0\nSTACKTRACE:\n  0x9000\n",
         true},
        {"empty file", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the first row only; later rows find the folder there and the call does
        // nothing.
        fs::create_directories(folder_);
        testsupport::writeFile(reportFile(), c.text);
        // The server keeps counting across all rows, so each row compares with the count taken
        // just before its own start.
        const std::size_t before = server_.requestCount();
        // A fresh client per row; the handlers stay installed for the process (first folder).
        startAndCollect();
        EXPECT_EQ(server_.requestCount() - before, c.sent ? 1U : 0U);
        EXPECT_FALSE(fs::exists(reportFile()));
    }
    // The empty report is described as a crash of the previous session, without frames.
    const json body = json::parse(server_.requests().back().body);
    EXPECT_EQ(body["properties"]["$exception_list"][0]["value"],
              "Application crashed (from previous session)");
    EXPECT_EQ(body["properties"]["$exception_list"][0]["stacktrace"]["frames"], json::array());
    // Without a TIME line the timestamp is still sent, as an empty text, while the load address
    // and program path are left out altogether.
    EXPECT_EQ(body["properties"]["crash_timestamp"], "");
    EXPECT_FALSE(body["properties"].contains("load_address"));
    EXPECT_FALSE(body["properties"].contains("exec_path"));
}

TEST_F(NextStart, metadata_replaces_client_values_except_the_exception_list) {
    fs::create_directories(folder_);
    // The size of 0 is what lets this report through, as a single frame would not satisfy the
    // two-address rule.
    testsupport::writeFile(reportFile(), "SIGNAL: SIGILL\nTIME: 0\nMODULE_SIZE: 0x0\nSTACKTRACE:\n  0x10\n");
    const fs::path log = dir_.path() / "host.log";
    testsupport::writeFile(log, "only line\n");
    // Four keys that collide with the event's own. The first two replace the client's values. The
    // exception list is protected and stays an array. The stale recent_logs entry loses to the
    // lines read from the log file, so the log is applied after the metadata.
    writeSideFiles("$os=Plan 9\ncrash_timestamp=later\n$exception_list=none\nrecent_logs=stale\n", log, 50);

    startAndCollect();
    ASSERT_EQ(server_.requestCount(), 1U);
    const json p = json::parse(server_.requests()[0].body)["properties"];
    EXPECT_EQ(p["$os"], "Plan 9");
    EXPECT_EQ(p["crash_timestamp"], "later");
    EXPECT_TRUE(p["$exception_list"].is_array());
    EXPECT_EQ(p["recent_logs"], "only line");
}

TEST_F(NextStart, missing_side_files_still_send_the_report_without_log_lines) {
    fs::create_directories(folder_);
    // No module size, no frames and a time that is not a number. The report is sent all the same,
    // and abc is passed on unchanged as the timestamp.
    testsupport::writeFile(reportFile(), "SIGNAL: SIGFPE\nTIME: abc\n");
    const std::string out = startAndCollect();
    ASSERT_EQ(server_.requestCount(), 1U);
    const json p = json::parse(server_.requests()[0].body)["properties"];
    EXPECT_FALSE(p.contains("recent_logs"));
    EXPECT_EQ(p["crash_timestamp"], "abc");
    // The line about attached log lines must not appear when there is no log setting to read.
    EXPECT_EQ(out.find("Attached"), std::string::npos);
}

TEST_F(NextStart, with_the_opt_out_marker_the_report_is_read_and_deleted_unsent) {
    crashChild();
    writeSideFiles("a=b\n", dir_.path() / "host.log", 50);
    // The marker counts by its presence, as the file is empty. It is written after the child has
    // crashed and before the client starts, so it affects only the sending side.
    testsupport::writeFile(testsupport::testHome() / ".posthog_optout", "");

    const std::string out = startAndCollect();
    // Opting out stops the sending, not the reading: the report is recognised and announced, but
    // the queued line never follows and the files are still deleted.
    EXPECT_NE(out.find("[PostHog] Found crash report from our module: SIGSEGV\n"), std::string::npos);
    EXPECT_EQ(out.find("Queued crash report"), std::string::npos);
    EXPECT_EQ(server_.requestCount(), 0U);
    expectAllFilesGone();
}

TEST_F(NextStart, a_report_that_cannot_be_serialised_is_dropped_and_still_deleted) {
    fs::create_directories(folder_);
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, and nlohmann::json by default throws when it
    // has to write such a string. The start must survive that and still delete the file, or the
    // same report would fail again on each later start.
    testsupport::writeFile(reportFile(), "SIGNAL: SIGSEGV\nEXEC_PATH: /opt/h\xff\xfe\n");
    startAndCollect();
    EXPECT_EQ(server_.requestCount(), 0U);
    expectAllFilesGone();

    // The next report is sent as usual.
    testsupport::writeFile(reportFile(), "SIGNAL: SIGSEGV\n");
    startAndCollect();
    // The count is for the whole test, so 1 also confirms that the first report never reached the
    // server.
    EXPECT_EQ(server_.requestCount(), 1U);
}

TEST_F(NextStart, no_report_means_only_the_install_line) {
    const std::string out = startAndCollect();
    // Matches the found, ignored and queued messages alike, as all three contain this phrase. The
    // install line does not contain it.
    EXPECT_EQ(out.find("crash report"), std::string::npos);
    EXPECT_NE(out.find("[PostHog] Crash handler installed: "), std::string::npos);
    EXPECT_EQ(server_.requestCount(), 0U);
}

TEST(CrashSideFileCalls, warn_before_the_handler_is_installed) {
    PostHog::Config config;
    config.apiKey = "k";
    config.host = "http://127.0.0.1:9";
    PostHog::Client client(config);
    ::testing::internal::CaptureStderr();
    // Both setters need the folder that the install call supplies. Called too early they warn on
    // standard error, whereas their success messages go to standard output.
    client.setCrashMetadata({{"a", "b"}});
    client.setLogFile("/x.log", 50);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[PostHog] Warning: setCrashMetadata called before installCrashHandler\n"),
              std::string::npos);
    EXPECT_NE(err.find("[PostHog] Warning: setLogFile called before installCrashHandler\n"),
              std::string::npos);
}

TEST(CrashSideFileCalls, write_the_side_files_after_install) {
    testsupport::TempDir dir;
    PostHog::Config config;
    config.apiKey = "k";
    config.host = "http://127.0.0.1:9";
    PostHog::Client client(config);
    // Must come before the two setters, since the folder given here is where they write. It stays
    // outside the capture, so the captured text starts with the setters' own messages.
    client.installCrashHandler(dir.path().string());
    ::testing::internal::CaptureStdout();
    client.setCrashMetadata({{"a", "b"}, {"c", "d"}});
    client.setLogFile("/x.log", 20);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[PostHog] Crash metadata saved (2 properties)\n"), std::string::npos);
    EXPECT_NE(out.find("[PostHog] Log file configured: /x.log (max 20 lines)\n"), std::string::npos);
    // The property count in the message matches the lines in the file, one key=value pair per line
    // with a closing line feed. This is the same form that the tests above write by hand.
    EXPECT_EQ(testsupport::readFile(dir.path() / "crash_metadata.txt"), "a=b\nc=d\n");
    EXPECT_EQ(testsupport::readFile(dir.path() / "crash_logfile.txt"), "path=/x.log\nmaxLines=20\n");
    EXPECT_EQ(PostHog::Client::getDefaultCrashDir("App"),
              testsupport::testHome().string() + "/.local/share/App/CrashReports");
}

}  // namespace
