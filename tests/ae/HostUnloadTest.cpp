// A host that uses the effect and lets go of it, in a child process under a deadline: global
// set-up, parameter set-up and one frame, then global set-down (or not), the module closed
// (dlclose / FreeLibrary, or kept) and the end of main; or all of that three times over in one
// process. With analytics off (the default build) and on (pointed at a loopback server), the
// child must end by itself with every frame written and alike, and the engine must have been
// released once per start: with the module really unloaded every cycle starts a fresh engine; a
// module kept loaded (kept by the host, or pinned by its crash handler when analytics is on)
// keeps its one engine to the end of the process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "AeTestSupport.h"
#include "ChildProcess.h"
#include "HostOutput.h"

namespace {

using namespace std::chrono_literals;

struct UnloadCase {
    const char* name;
    int cycles;
    bool setdown;      // global set-down before the module is let go of
    bool closeModule;  // dlclose / FreeLibrary, or the module stays loaded to the end
};

using UnloadRun = testsupport::AnalyticsRun<UnloadCase>;

void PrintTo(const UnloadRun& run, std::ostream* out) {
    *out << run.c.name << (run.analytics ? " with analytics" : " without analytics");
}

class EffectUnload : public ::testing::TestWithParam<UnloadRun> {};

TEST_P(EffectUnload, the_process_ends_by_itself_after_alike_frames) {
    const UnloadRun& run = GetParam();
    const UnloadCase& c = run.c;
    testsupport::LoopbackHttpServer server;
    testsupport::pointAnalytics(run.analytics, aetest::kTestApiKey, server.baseUrl());
    if (!c.setdown) {
        // What the module holds until set-down (its global data, the About image) is never given
        // back without one, so a leak check of the child shows only that.
        ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    }
    if (c.closeModule && !run.analytics) {
        // A module that really unloads leaves the logger's never-destroyed file sink and path
        // cache behind (its log file stays open); a leak check of the child shows only that.
        ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    }
    std::vector<std::string> arguments{"--cycles", std::to_string(c.cycles)};
    if (!c.setdown) {
        arguments.emplace_back("--no-setdown");
    }
    if (!c.closeModule) {
        arguments.emplace_back("--keep-module");
    }
    arguments.push_back(aetest::testBundle().string());

    const testsupport::ChildResult child = testsupport::runChild(FRINGELUX_AE_HOST_TOOL, arguments, 20s);

    ASSERT_TRUE(child.ended) << "still running after 20 s:\n" << child.output;
    EXPECT_EQ(child.status, 0) << child.output;
    testsupport::expectAlikeFrames(child.output, c.cycles);
    const auto cycles = static_cast<std::size_t>(c.cycles);
    EXPECT_EQ(testsupport::occurrences(child.output, "global set-up: 0\n"), cycles) << child.output;
    EXPECT_EQ(testsupport::occurrences(child.output, "global set-down: 0\n"), c.setdown ? cycles : 0U)
        << child.output;
    EXPECT_EQ(testsupport::occurrences(child.output, "closed\n"), c.closeModule ? cycles : 0U)
        << child.output;
    EXPECT_EQ(child.output.find("[PostHog] Initialized") != std::string::npos, run.analytics) << child.output;

    const std::size_t starts = c.closeModule && !run.analytics ? cycles : 1U;
    testsupport::expectEngineStartsAndReleases(aetest::logText(), starts);
}

const UnloadCase kCases[] = {
    {"frame_setdown_close_exit", 1, true, true},
    {"frame_close_without_setdown_exit", 1, false, true},
    {"frame_setdown_exit_with_the_module_loaded", 1, true, false},
    {"three_cycles_setdown_close", 3, true, true},
    {"three_cycles_close_without_setdown", 3, false, true},
    {"three_cycles_with_the_module_kept", 3, true, false},
};

INSTANTIATE_TEST_SUITE_P(Sequences, EffectUnload,
                         ::testing::ValuesIn(testsupport::withAnalyticsOffAndOn(kCases)),
                         [](const auto& param) {
                             return std::string(param.param.c.name) +
                                    (param.param.analytics ? "_analytics_on" : "_analytics_off");
                         });

}  // namespace
