// What the next start meets in the crash folder cannot make it report twice, lose reporting,
// hang or exhaust memory: starts run as child processes of a stand-in host (under a deadline)
// against the loopback server, over real files, links and FIFOs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/ChildProcess.h"
#include "../telemetry/ClientFixture.h"
#include "ChildProcess.h"
#include "CrashHandler.h"
#include "LoopbackHttpServer.h"
#include "PostHogClient.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Three times the 20 s a host may wait for its go file, so a start that runs into this deadline
// hangs for another reason than the rendezvous.
constexpr auto kStartDeadline = 60s;

class NextStartSafety : public ::testing::Test {
protected:
    // The crash folder sits one level below the temporary folder. Link targets, the FIFO log and
    // the crashing child's home go next to it, so a check for an empty crash folder sees only what
    // the starts left behind.
    void SetUp() override {
        folder_ = dir_.path() / "reports";
        fs::create_directories(folder_);
    }

    fs::path reportFile() const { return folder_ / "pending_crash.txt"; }

    // The host takes folder and service URL by position and reads the rest from argv[3] on in
    // steps of two, so `extra` must hold complete option and value pairs.
    std::vector<std::string> startArguments(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args{folder_.string(), server_.baseUrl()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // One start in a child process; it must end by itself, with exit code 0.
    void startChild(const std::vector<std::string>& extra = {}) {
        const auto result =
            testsupport::runChild(FRINGELUX_NEXT_START_HOST, startArguments(extra), kStartDeadline);
        // The assertion leaves this helper at once, so the exit status is judged only for a start
        // that ended within the deadline.
        ASSERT_TRUE(result.ended) << "the start did not end: " << result.output;
        EXPECT_EQ(result.status, 0) << result.output;
        // Replaced by each start that ended, so a test has to look at it before it starts the next
        // child.
        output_ = result.output;
    }

    // Lists the entries themselves without following them, so a dangling link counts too. The
    // order is whatever the directory gives; callers only ask whether the list is empty.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    testsupport::TempDir dir_{"next-start-safety"};
    fs::path folder_;
    // A new server for each test, as the fixture is built anew. Within one test the request count
    // keeps growing over all starts, which is why loops compare it with a count taken beforehand.
    testsupport::LoopbackHttpServer server_;
    std::string output_;
};

TEST_F(NextStartSafety, eight_starts_at_once_send_one_report_once) {
    constexpr std::size_t kStarts = 8;
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        testsupport::writeFile(reportFile(), "SIGNAL: SIGSEGV\nSTACKTRACE:\n  0x10\n");
        testsupport::writeFile(folder_ / "crash_metadata.txt", "host_app=After Effects\n");
        // Made anew in every trial: a go file left from the trial before would release the starts
        // before all of them are ready.
        const testsupport::TempDir rendezvous("next-start-go");
        const fs::path ready = rendezvous.path() / "ready";
        const fs::path go = rendezvous.path() / "go";
        fs::create_directories(ready);

        const std::size_t before = server_.requestCount();
        // Sized before the threads begin, so each one writes its own element and the vector never
        // reallocates under them.
        std::vector<testsupport::ChildResult> results(kStarts);
        std::vector<std::thread> starts;
        for (std::size_t i = 0; i < kStarts; ++i) {
            // `i` is captured by value because the loop goes on changing it while the threads run;
            // the rest outlives the joins below.
            starts.emplace_back([&, i] {
                results[i] = testsupport::runChild(
                    FRINGELUX_NEXT_START_HOST,
                    startArguments({"--ready", ready.string(), "--go", go.string()}), kStartDeadline);
            });
        }
        // Every start waits at the same line before it looks at the folder.
        const auto end = std::chrono::steady_clock::now() + 30s;
        // Each host creates one file named after its process id, so eight entries mean eight
        // waiting processes. If one never shows up, the loop ends after 30 s and the test still
        // reaches the joins.
        while (static_cast<std::size_t>(
                   std::distance(fs::directory_iterator(ready), fs::directory_iterator())) < kStarts &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        // Has to come before the joins, since the children wait for this file. They poll for it
        // every 200 microseconds, so they go on almost together.
        testsupport::writeFile(go, "");
        for (auto& start : starts) {
            start.join();
        }
        for (const auto& result : results) {
            EXPECT_TRUE(result.ended && result.status == 0) << result.output;
        }

        // Counted after all children have ended. One more request for eight starts means that one
        // start took the report and seven sent nothing; it also makes back() below this trial's
        // request.
        ASSERT_EQ(server_.requestCount(), before + 1);
        const json p = json::parse(server_.requests().back().body)["properties"];
        EXPECT_EQ(p["host_app"], "After Effects");  // the side file went with the report
        EXPECT_TRUE(folderEntries().empty()) << ::testing::PrintToString(folderEntries());
    }
}

struct IrregularEntryCase {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything and get the scratch folder
    // as an argument.
    void (*plant)(const fs::path& at, const fs::path& scratch);
};

TEST_F(NextStartSafety, an_entry_at_the_report_path_that_is_not_a_file_is_cleared_for_the_next_crash) {
    // The same path the symbolic link case writes to, because the loop passes dir_.path() as the
    // scratch folder.
    const fs::path target = dir_.path() / "target.txt";
    const std::vector<IrregularEntryCase> cases = {
        {"symbolic link",
         [](const fs::path& at, const fs::path& scratch) {
             testsupport::writeFile(scratch / "target.txt", "not ours\n");
             fs::create_symlink(scratch / "target.txt", at);
         }},
        {"dangling link", [](const fs::path& at,
                             const fs::path& scratch) { fs::create_symlink(scratch / "nowhere.txt", at); }},
        {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
        {"fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The report path has to be free here, as creating a link, folder or FIFO fails on an
        // existing entry. From the second case on, that depends on the last start of the round
        // before having removed its report.
        c.plant(reportFile(), dir_.path());
        startChild();
        EXPECT_NE(output_.find("[PostHog] Removed " + reportFile().string() + ": not a regular file\n"),
                  std::string::npos)
            << output_;
        // symlink_status looks at the entry itself. A plain exists() follows links and would call
        // a dangling link absent while it is still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(reportFile())));

        // The next crash is written and reported.
        const auto crashed =
            crashtest::runChild(crashtest::childProgram(), {"segv-16", folder_.string()}, dir_.path());
        ASSERT_TRUE(crashed.signaled());
        // Again without following links: the crashed child must have created a real file at the
        // path.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(reportFile())));
        // Taken after the clearing start, so the difference of one belongs to the real crash
        // alone.
        const std::size_t before = server_.requestCount();
        startChild();
        EXPECT_EQ(server_.requestCount(), before + 1);
    }
    EXPECT_EQ(testsupport::readFile(target), "not ours\n");  // the link's target is untouched
}

TEST_F(NextStartSafety, a_huge_report_costs_bounded_memory_and_time) {
    // 32 MiB of frame lines, far beyond the 8 KiB the handler writes.
    std::string text = "SIGNAL: SIGSEGV\nMODULE_SIZE: 0x0\nSTACKTRACE:\n";
    // 43 bytes with its line feed, so the file holds about 780,000 frame lines.
    const std::string line = "  libhost.so(render+0x1f) [0x7f0000001234]\n";
    text.reserve(32U << 20U);
    // Stops before a line would pass 32 MiB, so the text ends with a whole line and stays within
    // the reserved size.
    while (text.size() + line.size() <= (32U << 20U)) {
        text += line;
    }
    testsupport::writeFile(reportFile(), text);
    // The first line has a key of 8 MiB with no line break in it, so reading the side file line by
    // line would not bound memory by itself.
    testsupport::writeFile(folder_ / "crash_metadata.txt", std::string(8U << 20U, 'k') + "=v\nshort=kept\n");

    // Starts under a limit of 512 MiB. The host ignores the option in sanitizer builds, where the
    // deadline and the checks below still apply.
    startChild({"--address-space-mib", "512"});
    ASSERT_EQ(server_.requestCount(), 1U);
    const json p = json::parse(server_.requests()[0].body)["properties"];
    EXPECT_EQ(p["crash_report_truncated"], true);
    EXPECT_EQ(p["$exception_list"][0]["stacktrace"]["frames"].size(), PostHog::CrashHandler::kMaxEventFrames);
    EXPECT_FALSE(fs::exists(reportFile()));
}

TEST_F(NextStartSafety, a_fifo_named_as_the_log_file_does_not_hold_the_start) {
    const fs::path fifo = dir_.path() / "host.log";
    // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a start that opened it that way would run into the deadline.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testsupport::writeFile(reportFile(), "SIGNAL: SIGSEGV\nSTACKTRACE:\n  0x10\n");
    testsupport::writeFile(folder_ / "crash_logfile.txt", "path=" + fifo.string() + "\nmaxLines=50\n");

    startChild();
    ASSERT_EQ(server_.requestCount(), 1U);
    // The report is still sent, just without log lines, and the side file naming the FIFO is gone
    // afterwards as well.
    EXPECT_FALSE(json::parse(server_.requests()[0].body)["properties"].contains("recent_logs"));
    EXPECT_TRUE(folderEntries().empty());
}

}  // namespace
