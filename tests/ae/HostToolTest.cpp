// The test host as a command-line tool: the whole set-up sequence on the tests' build of the
// module, and a failure knob that shows in its output and exit status.
#include <gtest/gtest.h>

#include <string>

#include "AeTestSupport.h"

namespace {

using ToolRun = aetest::CommandResult;

// The tool's path is quoted here, but the arguments go to the shell as they are, so callers must
// quote paths and names with spaces. Standard error is dropped, and only standard output can be
// searched.
ToolRun runTool(const std::string& arguments) {
    return aetest::runCommand(std::string("'") + FRINGELUX_AE_HOST_TOOL + "' " + arguments + " 2>/dev/null");
}

bool has(const ToolRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
}

// The same module must give the same output under all three host names, so the expected texts do
// not depend on the app.
TEST(HostTool, runs_the_setup_sequence_and_finds_nothing_left_behind) {
    for (const char* app : {"ae", "premiere", "unknown"}) {
        const ToolRun run = runTool(std::string("--app ") + app + " '" + aetest::testBundle().string() + "'");
        EXPECT_EQ(run.status, 0) << app << "\n" << run.output;
        EXPECT_TRUE(has(run, "property list: 12 properties, as expected")) << run.output;
        EXPECT_TRUE(has(run,
                        "registration: 0, \"Fringelux\" \"ADBE VQR_Fringelux\" \"Qov\" \"EffectMain\" "
                        "kind 0x65464B54 API 13.28 reserved 8"))
            << run.output;
        EXPECT_TRUE(has(run, "global set-up: 0\n  version 0x0009B001, flags 0x06008424, flags2 0x09001408"));
        EXPECT_TRUE(has(
            run, "  param 8: type 7, id 7, \"Edge Mode\", Transparency|Mirror Repeat|Clamp to Edge|Repeat"));
        EXPECT_TRUE(has(run, "left behind: nothing"));
    }
}

// Withholding one suite makes global set-up fail. The tool prints the effect's own code, 516, but
// exits with 1, so a script can tell failure without knowing the codes.
TEST(HostTool, reports_a_failing_setup) {
    const ToolRun run = runTool("--withhold 'PF Handle Suite' '" + aetest::testBundle().string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(has(run, "global set-up: 516")) << run.output;
}

TEST(HostTool, refuses_a_folder_without_a_module) {
    testsupport::TempDir folder;
    // The two refusals differ in status: 1 for a folder that holds no module, 2 for a call without
    // any folder.
    EXPECT_EQ(runTool("'" + folder.path().string() + "'").status, 1);
    EXPECT_EQ(runTool("").status, 2);
}

}  // namespace
