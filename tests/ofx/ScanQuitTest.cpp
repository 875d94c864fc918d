// A host's scan of the plug-in in a child process: load and describe, then the unload or an exit
// without it (a host that quits or is ended before unloading). With its analytics running, the
// child must end by itself within the deadline, never hanging in the plug-in's clean-up at
// process exit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "TestAnalyticsDestination.h"

namespace {

using namespace std::chrono_literals;

class ScanQuit : public ::testing::TestWithParam<bool> {};

TEST_P(ScanQuit, the_process_ends_by_itself) {
    const bool unload = GetParam();
    testsupport::LoopbackHttpServer server;
    testsupport::pointAnalyticsAt("phc_ofx_test_key", server.baseUrl());
    std::vector<std::string> arguments{FRINGELUX_OFX_TEST_BUNDLE_DIR};
    if (!unload) {
        arguments.emplace_back("--no-unload");
    }

    const testsupport::ChildResult run = testsupport::runChild(FRINGELUX_OFX_SCAN_TOOL, arguments, 20s);

    ASSERT_TRUE(run.ended) << "still running after 20 s:\n" << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("load: 0\ndescribe: 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[PostHog] Initialized"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("unload: 0") != std::string::npos, unload) << run.output;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutUnload, ScanQuit, ::testing::Bool(), [](const auto& param) {
    return std::string(param.param ? "Unloaded" : "ExitWithoutUnload");
});

}  // namespace
