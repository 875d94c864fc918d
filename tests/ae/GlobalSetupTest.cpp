// Global set-up in After Effects, Premiere Pro and an unknown host, on the real device and with
// analytics at the loopback server; the About image it loads; and global set-down.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "AeTestSupport.h"
#include "BuildIdentity.h"
#include "GlobalData.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The two names are kept apart because the log and the start event spell the same host
// differently, and the branch is a field of its own because it does not follow from either name.
struct HostCase {
    aehost::App app;
    const char* logName;      // how the log line names the host
    const char* eventName;    // how the start event names it
    bool afterEffectsBranch;  // options button and AEGP registration instead of the pixel format
};

// The unknown host is the telling case: it is named like Premiere in the log and the event, yet
// takes the After Effects branch. A change that ties the name and the branch to one condition
// fails here.
const HostCase kHosts[] = {
    {aehost::App::AfterEffects, "AE", "After Effects", true},
    {aehost::App::Premiere, "Premiere", "Premiere Pro", false},
    {aehost::App::Unknown, "Premiere", "Premiere Pro", true},
};

// GoogleTest finds this overload by argument type and uses it to print the parameter. "Premiere
// Pro" therefore stands for two of the cases, and the test's own name tells them apart.
void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.eventName;
}

class GlobalSetup : public aetest::ModuleFixture, public ::testing::WithParamInterface<HostCase> {};

// Runs once for each entry of kHosts. The ASSERTs guard what later lines index or dereference, and
// the EXPECTs let one run show several differences at once.
TEST_P(GlobalSetup, starts_logging_analytics_the_crash_handler_and_the_engine) {
    const HostCase& c = GetParam();
    start(c.app);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);

    const PF_OutData& out = host().outData();
    EXPECT_EQ(out.my_version, 0x0009B001U);
    EXPECT_EQ(out.out_flags, 0x06008424);
    EXPECT_EQ(out.out_flags2, 0x09001408);

    // The log file and its first lines.
    EXPECT_EQ(aetest::logFile().filename(), "com.qov.fringelux_AE.log");
    // The messages are read once, and the count is asserted first because the next lines index the
    // first two entries.
    const auto messages = aetest::logMessages();
    ASSERT_GE(messages.size(), 2U);
    EXPECT_EQ(messages[0], "Welcome!");
    EXPECT_EQ(messages[1], std::string("Fringelux, v1.3.6 in ") + c.logName + " v13.28");
    EXPECT_EQ(aetest::levelOf("Welcome!"), "info");
    EXPECT_EQ(aetest::levelOf("[qv::gpu::Engine] Initialization complete"), "info");

    // The start event, with the host's name and version.
    ASSERT_TRUE(server_.waitForRequests(1, 10s));
    // The wait comes first because the event reaches the server separately from the command's
    // return. Exactly one start event is required, which also makes started[0] valid below.
    const auto started = events("plugin_started");
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(started[0]["properties"]["host_app"], c.eventName);
    EXPECT_EQ(started[0]["properties"]["host_version"], "13.28");
    EXPECT_EQ(started[0]["properties"]["plugin_name"], "Fringelux");
    EXPECT_EQ(started[0]["properties"]["plugin_version"], "1.3.6");
    EXPECT_EQ(started[0]["properties"]["build_commit"], fringelux::build::kCommit);
    EXPECT_EQ(started[0]["properties"]["build_timestamp"], fringelux::build::kTimestamp);
    // The field is present only in a build from a dirty tree, so its presence is compared with the
    // flag and not its value.
    EXPECT_EQ(started[0]["properties"].contains("build_dirty"), fringelux::build::kDirty);
    // For a commit "abc" this gives " (abc)", or " (abc-dirty)" for a dirty tree, just as the log
    // line ends.
    const std::string identity =
        std::string(" (") + fringelux::build::kCommit + (fringelux::build::kDirty ? "-dirty)" : ")");
    EXPECT_EQ(aetest::levelOf("Analytics initialized for Fringelux v1.3.6" + identity), "info");
    // Reading with a default turns a missing field into an empty string, which fails this check as
    // an ordinary mismatch.
    EXPECT_NE(started[0]["properties"].value("gpu_name", "").find("SwiftShader"), std::string::npos);
    EXPECT_EQ(started[0]["api_key"], aetest::kTestApiKey);
    EXPECT_EQ(aetest::logText().find(aetest::kTestApiKey), std::string::npos);  // never logged

    // The crash handler.
    struct sigaction action {};
    // With a null new action the call only reads the current handler, so the check leaves the
    // crash handler in place.
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &action), 0);
    EXPECT_NE(action.sa_handler, SIG_DFL);
    EXPECT_TRUE(fs::is_directory(fs::path(std::getenv("XDG_DATA_HOME")) / "Quorvane" / "CrashReports"));

    // The host-specific part.
    const aehost::Records& records = host().records();
    if (c.afterEffectsBranch) {
        EXPECT_EQ(records.optionsButtonNames, std::vector<std::string>{"About"});
        EXPECT_EQ(records.aegpRegistrations, std::vector<std::string>{"Fringelux"});
        EXPECT_TRUE(records.supportedPixelFormats.empty());
        EXPECT_EQ(records.pixelFormatClears, 0);
    } else {
        EXPECT_TRUE(records.optionsButtonNames.empty());
        EXPECT_TRUE(records.aegpRegistrations.empty());
        EXPECT_EQ(records.supportedPixelFormats, std::vector<PF_PixelFormat>{PF_PixelFormat_ARGB32});
        EXPECT_EQ(records.pixelFormatClears, 1);
    }

    // The global data: handed over, 16 bytes, locked, with the image and the AEGP id.
    ASSERT_NE(out.global_data, nullptr);
    // The size and the lock count come from the host's own handle records, so they do not depend
    // on the GlobalData declaration used below.
    const auto info = host().handles().info(out.global_data);
    EXPECT_EQ(info.size, 16U);
    EXPECT_EQ(info.locks, 1);
    GlobalData global;
    // The bytes are copied into a local struct instead of being read through a cast pointer. The
    // copy is shallow: aboutImage still points at the module's object, so it may be followed only
    // until set-down.
    std::memcpy(&global, globalDataBytes().data(), sizeof(global));
    EXPECT_NE(global.aboutImage, nullptr);
    // The id is 42 where the AEGP registration ran and stays 0 in the Premiere branch, which
    // registers nothing.
    EXPECT_EQ(global.aegpPluginId, c.afterEffectsBranch ? 42 : 0);

    // No suite stays acquired; only the global data and the image's pixels are live.
    EXPECT_EQ(host().handles().liveCount(), 2U);
    // The report is searched for suites rather than required to be empty, because two handles are
    // still live at this point.
    for (const auto& line : host().report()) {
        EXPECT_EQ(line.find("suite"), std::string::npos) << line;
    }
    host().command(PF_Cmd_GLOBAL_SETDOWN);
}

// Test names may hold only letters, digits and underscores, and must be unique. eventName fits
// neither rule: it contains spaces, and two cases share "Premiere Pro". The names are therefore
// chosen from the app value.
INSTANTIATE_TEST_SUITE_P(Hosts, GlobalSetup, ::testing::ValuesIn(kHosts), [](const auto& param) {
    return std::string(param.param.app == aehost::App::AfterEffects ? "AfterEffects"
                       : param.param.app == aehost::App::Premiere   ? "Premiere"
                                                                    : "Unknown");
});

class Setup : public aetest::ModuleFixture {};

TEST_F(Setup, loads_the_about_image_into_a_handle_of_rgb_rows) {
    start(aehost::App::AfterEffects);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    GlobalData global;
    std::memcpy(&global, globalDataBytes().data(), sizeof(global));
    ASSERT_NE(global.aboutImage, nullptr);
    const DrawbotCachedImage& image = *global.aboutImage;
    EXPECT_EQ(image.width, 250);
    EXPECT_EQ(image.height, 70);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.layout, kDRAWBOT_PixelLayout_24RGB);
    const auto pixels = host().handles().info(image.pixels);
    // 250 x 70 pixels x 3 bytes = 52500, so the rows follow each other without padding.
    EXPECT_EQ(pixels.size, 52500U);
    // Unlike the global data, the pixels are left unlocked between commands.
    EXPECT_EQ(pixels.locks, 0);
    // The picture's top-left corner is background: RGB (22, 24, 46), the alpha dropped.
    EXPECT_EQ(host().handles().bytes(image.pixels).substr(0, 6), std::string("\x16\x18\x2e\x16\x18\x2e", 6));
    // The logged folder ends in a slash, which the path type does not add by itself.
    const std::string resources = (aetest::testBundle() / "Contents" / "Resources").string() + "/";
    EXPECT_EQ(aetest::levelOf("Resources: " + resources), "info");
    host().command(PF_Cmd_GLOBAL_SETDOWN);
}

TEST_F(Setup, setdown_frees_everything_and_delivers_the_finish_event) {
    start(aehost::App::AfterEffects);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_EQ(aetest::levelOf("Clean data"), "info");
    // No wait is needed here, unlike for the start event. A set-down that returned before the
    // sender had finished could make this count 0.
    EXPECT_EQ(events("plugin_finished").size(), 1U);  // the sender drained before set-down returned
    EXPECT_EQ(host().handles().liveCount(), 0U);
    // allocatedCount still includes freed handles, so 2 allocated with 0 live shows that set-up
    // did allocate and that both handles were given back.
    EXPECT_EQ(host().handles().allocatedCount(), 2U);
    EXPECT_EQ(host().report(), std::vector<std::string>{});
    EXPECT_EQ(host().setdownReport(), std::vector<std::string>{});
}

// Checks the host's leak report itself, so that the empty reports expected by the other tests
// carry weight.
TEST_F(Setup, host_reports_what_a_setdown_leaves_behind) {
    start(aehost::App::AfterEffects);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    const PF_Handle global = host().inData().global_data;
    host().inData().global_data = nullptr;  // the host "loses" the global data: nothing frees it
    // Set-down succeeds with null global data but then cannot reach the two handles, which stay
    // live for the report.
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    const auto left = host().setdownReport();
    ASSERT_EQ(left.size(), 2U);
    // The handles are numbered from 1 in the order of allocation: the global data first, still
    // locked, then the 52500 bytes of pixels, which have no lock to mention.
    EXPECT_EQ(left[0], "handle #1 (16 bytes) not disposed, 1 lock(s) held");
    EXPECT_EQ(left[1], "handle #2 (52500 bytes) not disposed");
    EXPECT_EQ(host().handles().info(global).locks, 1);
    // Putting the handle back lets a second set-down free both, so the test leaves nothing behind
    // and also shows that set-down may run twice.
    host().inData().global_data = global;  // found again: freed as usual
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_TRUE(host().report().empty());
}

// The module must accept set-down as its very first command. No handle is ever allocated, so there
// is nothing to free.
TEST_F(Setup, setdown_without_global_data_only_shuts_analytics_down) {
    start(aehost::App::AfterEffects);
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    // Set-up never named the log, so the line is in the logger's default file.
    EXPECT_EQ(aetest::levelOf("Clean data", aetest::defaultLogFile()), "info");
    EXPECT_EQ(host().handles().allocatedCount(), 0U);
    EXPECT_TRUE(host().report().empty());
}

TEST_F(Setup, shipped_module_keeps_analytics_off_without_a_key) {
#ifndef FRINGELUX_SHIPPED_ANALYTICS_OFF
    // The skip returns from the test before start(), so a module that carries a key is not even
    // loaded here.
    GTEST_SKIP() << "this build carries an analytics key: the shipped module would send off the machine";
#endif
    start(aehost::App::AfterEffects, aetest::shippedBundle());
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_EQ(aetest::levelOf("Analytics: API key is empty, disabled"), "err");
    // Counted after set-down, when a running sender would have delivered its events. The missing
    // key is logged at level err, yet both commands still succeed.
    EXPECT_EQ(server_.requestCount(), 0U);
    EXPECT_EQ(aetest::logText().find(aetest::kTestApiKey), std::string::npos);
}

}  // namespace
