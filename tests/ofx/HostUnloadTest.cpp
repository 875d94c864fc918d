// A host that uses the plug-in and lets go of it, in a child process under a deadline: an
// instance renders a frame and is destroyed (or not), then the host sends unload (or not),
// closes the binary (dlclose / FreeLibrary, or keeps it) and returns from main; or it does that
// three times over in one process. With analytics off (the default build) and on (pointed at a
// loopback server), the child must end by itself with every frame written and alike, and the
// engine must have been released once per start: with the module really unloaded every cycle
// starts a fresh engine; a module kept loaded (the binary kept, or pinned by its crash handler
// when analytics is on) keeps its one engine to the end of the process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HostOutput.h"
#include "Logger.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

struct UnloadCase {
    const char* name;
    int cycles;
    bool destroy;      // the instance destroyed before the unload
    bool unload;       // the unload action before the binary is let go of
    bool closeBinary;  // dlclose / FreeLibrary, or the binary stays loaded to the end
};

using UnloadRun = testsupport::AnalyticsRun<UnloadCase>;

void PrintTo(const UnloadRun& run, std::ostream* out) {
    *out << run.c.name << (run.analytics ? " with analytics" : " without analytics");
}

std::string pluginLog() {
    return testsupport::readFile(logger::detail::roaming_base() / "Quorvane" /
                                 "com.qov.fringelux_Resolve.log");
}

class HostUnload : public ::testing::TestWithParam<UnloadRun> {};

TEST_P(HostUnload, the_process_ends_by_itself_after_alike_frames) {
    const UnloadRun& run = GetParam();
    const UnloadCase& c = run.c;
    testsupport::LoopbackHttpServer server;
    testsupport::pointAnalytics(run.analytics, "phc_ofx_test_key", server.baseUrl());
    if (c.closeBinary && !run.analytics) {
        // A module that really unloads leaves the logger's never-destroyed file sink and path
        // cache behind (its log file stays open); a leak check of the child shows only that.
        ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    }
    std::vector<std::string> arguments{FRINGELUX_OFX_TEST_BUNDLE_DIR, "--cycles", std::to_string(c.cycles)};
    if (!c.destroy) {
        arguments.emplace_back("--no-destroy");
        // The instance the host never destroyed is never given back, so a leak check of the
        // child shows only that.
        ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    }
    if (!c.unload) {
        arguments.emplace_back("--no-unload");
    }
    if (!c.closeBinary) {
        arguments.emplace_back("--keep-binary");
    }

    const testsupport::ChildResult child = testsupport::runChild(FRINGELUX_OFX_CYCLE_TOOL, arguments, 20s);

    ASSERT_TRUE(child.ended) << "still running after 20 s:\n" << child.output;
    EXPECT_EQ(child.status, 0) << child.output;
    testsupport::expectAlikeFrames(child.output, c.cycles);
    EXPECT_EQ(testsupport::occurrences(child.output, "unload: 0\n"),
              c.unload ? static_cast<std::size_t>(c.cycles) : 0U)
        << child.output;
    EXPECT_EQ(testsupport::occurrences(child.output, "closed\n"),
              c.closeBinary ? static_cast<std::size_t>(c.cycles) : 0U)
        << child.output;
    EXPECT_EQ(child.output.find("[PostHog] Initialized") != std::string::npos, run.analytics) << child.output;

    const std::size_t starts = c.closeBinary && !run.analytics ? static_cast<std::size_t>(c.cycles) : 1U;
    testsupport::expectEngineStartsAndReleases(pluginLog(), starts);
}

const UnloadCase kCases[] = {
    {"frame_unload_close_exit", 1, true, true, true},
    {"frame_close_without_unload_exit", 1, true, false, true},
    {"frame_close_with_the_instance_alive_exit", 1, false, false, true},
    {"frame_unload_exit_with_the_binary_loaded", 1, true, true, false},
    {"frame_exit_without_unload", 1, true, false, false},
    {"three_cycles_unload_close", 3, true, true, true},
    {"three_cycles_close_without_unload", 3, true, false, true},
    {"three_cycles_with_the_binary_kept", 3, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Sequences, HostUnload,
                         ::testing::ValuesIn(testsupport::withAnalyticsOffAndOn(kCases)),
                         [](const auto& param) {
                             return std::string(param.param.c.name) +
                                    (param.param.analytics ? "_analytics_on" : "_analytics_off");
                         });

}  // namespace
