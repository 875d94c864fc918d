// The browse button through the module: one "browse_btn_clicked" event at the loopback server and
// one start of the opener with the same address; other parameters do nothing but the log line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AeTestSupport.h"
#include "FrameTestSupport.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Presses the browse button through the loaded module and compares the two things that leave it:
// the analytics event and the command line of the opener. SetUp() puts a recording script in front
// on PATH before the effect is set up, and changed() sends the parameter command with a full
// parameter list. The opener is checked through its record file, the event after global set-down
// has flushed it to server_.
class BrowseButton : public aetest::FrameFixture {
protected:
    void SetUp() override {
        // A stand-in opener first on PATH: it appends each argument list, one line per start.
        testsupport::writeFile(bin_.path() / "xdg-open",
                               "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } >> \"$OPENER_RECORD\"\n");
        // Without the execute permission the PATH search would pass over the script and could
        // start a real opener.
        fs::permissions(bin_.path() / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin_.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(),
                 1);
        ::setenv("OPENER_RECORD", record().c_str(), 1);
        setUpEffect();
    }

    fs::path record() const { return bin_.path() / "record.txt"; }

    PF_Err changed(PF_ParamIndex index) {
        PF_UserChangedParamExtra extra{index};
        // Slot 0 is the input layer, which the effect does not add itself; the added parameters go
        // to their own indices after it.
        std::vector<PF_ParamDef> defs(9);
        defs[0].param_type = PF_Param_LAYER;
        for (const auto& p : host().interaction().addedParams()) {
            defs[static_cast<std::size_t>(p.index)] = p.def();
        }
        // The pointers refer into defs, which must not grow from here on.
        std::vector<PF_ParamDef*> params;
        for (auto& def : defs) {
            params.push_back(&def);
        }
        host().inData().num_params = 9;
        return host().command(PF_Cmd_USER_CHANGED_PARAM, &extra, params.data());
    }

    int globalLocks() { return host().handles().info(host().inData().global_data).locks; }

    testsupport::TempDir bin_{"fringelux-browse"};
};

TEST_F(BrowseButton, sends_one_event_and_opens_the_same_address_once) {
    const int locks = globalLocks();
    EXPECT_EQ(changed(aetest::kBrowse), PF_Err_NONE);
    EXPECT_EQ(globalLocks(), locks);

    // The opener runs in the background: wait for its record.
    for (int i = 0; i < 500 && !fs::exists(record()); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    // The file exists before the script has finished writing; the pause also gives a second start
    // time to show.
    std::this_thread::sleep_for(100ms);
    const std::string opened = testsupport::readFile(record());
    ASSERT_FALSE(opened.empty());

    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);  // drains analytics
    const auto clicks = events("browse_btn_clicked");
    ASSERT_EQ(clicks.size(), 1U);
    const std::string url = clicks[0]["properties"]["url"];
    EXPECT_EQ(url.rfind("https://", 0), 0U);
    EXPECT_NE(url.find("/plugins?utm_source=fringelux&utm_medium=plugin&utm_campaign=browse_btn"),
              std::string::npos);
    // One argument, then the address. A second start would append another pair of lines and fail
    // here.
    EXPECT_EQ(opened, "1\n" + url + "\n");
    EXPECT_TRUE(host().report().empty());
}

TEST_F(BrowseButton, other_parameters_and_the_input_layer_do_nothing) {
    const int locks = globalLocks();
    for (const PF_ParamIndex index :
         std::vector<PF_ParamIndex>{0, aetest::kAbout, aetest::kEdgeMode, aetest::kStrength}) {
        EXPECT_EQ(changed(index), PF_Err_NONE) << index;
        EXPECT_EQ(globalLocks(), locks) << index;
    }
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    // Something that must not happen cannot be waited for, so this gives an unwanted opener time
    // to leave its record.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(events("browse_btn_clicked").empty());
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_TRUE(host().report().empty());
}

}  // namespace
