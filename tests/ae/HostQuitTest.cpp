// A host that quits without global set-down: After Effects sends none after a failed global
// set-up, and a host may quit without one after a good set-up too. The test host tool runs the
// tests' module in a child process that ends right after set-up with the module still loaded
// and its analytics running; the child must end by itself within the deadline, with the
// tool's exit status, never hanging in the module's clean-up at process exit.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "AeTestSupport.h"
#include "ChildProcess.h"
#include "TestAnalyticsDestination.h"

namespace {

using namespace std::chrono_literals;

struct QuitCase {
    const char* name;
    std::vector<std::string> knobs;  // the tool's failure options
    PF_Err setupResult;
};

void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << c.name;
}

class HostQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(HostQuit, the_process_ends_by_itself_without_setdown) {
    const QuitCase& c = GetParam();
    testsupport::LoopbackHttpServer server;
    testsupport::pointAnalyticsAt(aetest::kTestApiKey, server.baseUrl());
    // What the module holds until set-down (its global data, the About image) is never given
    // back in a process that ends without one, so a leak check of the child shows only that.
    ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<std::string> arguments = c.knobs;
    arguments.emplace_back("--exit-after-setup");
    arguments.push_back(aetest::testBundle().string());

    const testsupport::ChildResult run = testsupport::runChild(FRINGELUX_AE_HOST_TOOL, arguments, 20s);

    ASSERT_TRUE(run.ended) << "still running after 20 s:\n" << run.output;
    EXPECT_EQ(run.status, c.setupResult == PF_Err_NONE ? 0 : 1) << run.output;
    EXPECT_NE(run.output.find("global set-up: " + std::to_string(c.setupResult) + "\n"), std::string::npos)
        << run.output;
    // The sender was running when the process ended, and nothing came after set-up.
    EXPECT_NE(run.output.find("[PostHog] Initialized"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("parameter set-up"), std::string::npos) << run.output;
    EXPECT_EQ(aetest::levelOf("Clean data"), "") << "set-down ran";
    if (c.setupResult == PF_Err_NONE) {
        EXPECT_EQ(aetest::levelOf("[qv::gpu::Engine] Initialization complete"), "info");
    }
}

INSTANTIATE_TEST_SUITE_P(
    AfterSetup, HostQuit,
    ::testing::Values(
        QuitCase{"failed_without_global_data", {"--fail-new-handle", "1"}, PF_Err_INTERNAL_STRUCT_DAMAGED},
        QuitCase{"failed_at_registration", {"--aegp-result", "1"}, A_Err_GENERIC},
        QuitCase{"succeeded_with_the_engine_running", {}, PF_Err_NONE}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
