// The test host as a command-line tool: the whole set-up sequence on the tests' build of the
// module, and a failure knob that shows in its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "AeTestSupport.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun runTool(const std::string& arguments) {
    ToolRun run;
    const std::string command = std::string("'") + FRINGELUX_AE_HOST_TOOL + "' " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        run.output += buffer.data();
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool has(const ToolRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
}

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

TEST(HostTool, reports_a_failing_setup) {
    const ToolRun run = runTool("--withhold 'PF Handle Suite' '" + aetest::testBundle().string() + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(has(run, "global set-up: 516")) << run.output;
}

TEST(HostTool, refuses_a_folder_without_a_module) {
    testsupport::TempDir folder;
    EXPECT_EQ(runTool("'" + folder.path().string() + "'").status, 1);
    EXPECT_EQ(runTool("").status, 2);
}

}  // namespace
