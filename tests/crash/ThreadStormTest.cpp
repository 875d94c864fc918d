// Twenty threads released together all fault at once. Whatever the interleaving, the run
// must leave exactly one complete report and the process must die of the signal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ChildProcess.h"
#include "CrashHandler.h"
#include "ReportText.h"
#include "TempDir.h"

namespace {

constexpr int kRunsPerCase = 10;

class ThreadStorm : public ::testing::TestWithParam<int> {};

TEST_P(ThreadStorm, every_run_leaves_one_complete_report_and_dies_of_the_signal) {
    for (int run = 0; run < kRunsPerCase; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        testsupport::TempDir home("crash-storm");
        const auto folder = home.path() / "reports";

        const auto result =
            crashtest::runChild(crashtest::childProgram(), {"threads", folder.string()}, home.path());
        ASSERT_TRUE(result.signaled()) << "status " << result.status;
        EXPECT_EQ(result.termSignal(), SIGSEGV);

        const std::string text = testsupport::readFile(folder / "pending_crash.txt");
        ASSERT_EQ(crashtest::signalReportProblem(text, "SIGSEGV", true), "") << text;
        const auto report = PostHog::CrashHandler::parseReport(text);
        EXPECT_EQ(report.signal, "SIGSEGV");
        EXPECT_EQ(report.faultAddr, "0x10");
        EXPECT_TRUE(PostHog::CrashHandler::hasAddressesFromOurModule(report)) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ThreadStorm, ::testing::Range(0, 5));

}  // namespace
