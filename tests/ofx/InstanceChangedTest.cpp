// Parameter changes: the browse button sends one analytics event and starts the opener once with
// the same address; every other name does nothing. A stand-in `xdg-open` first on PATH records
// its arguments.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "OfxTestSupport.h"
#include "PluginPage.h"
#include "TempDir.h"

namespace {

using ofxtest::OfxHostTest;

class InstanceChanged : public OfxHostTest {
protected:
    void SetUp() override {
        OfxHostTest::SetUp();
        const auto opener = bin_.path() / "xdg-open";
        testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record().string() + "'\n");
        ::chmod(opener.c_str(), 0755);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin_.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(),
                 1);
        startPlugin();
    }

    std::filesystem::path record() const { return bin_.path() / "opened.txt"; }

    // The opener's record once it has `lines` lines (or after a few seconds).
    std::string waitForRecord(std::size_t lines) const {
        for (int i = 0; i < 200; ++i) {
            const std::string text = testsupport::readFile(record());
            if (count(text, "\n") >= lines) {
                return text;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return testsupport::readFile(record());
    }

    testsupport::TempDir bin_{"fringelux-ofx-opener"};
};

TEST_F(InstanceChanged, the_browse_button_sends_one_event_and_opens_the_page_once) {
    ofxhost::Effect& instance = newInstance();
    ASSERT_EQ(host_.instanceChanged(instance, "param_8_browse_qov_plugins"), kOfxStatOK);
    EXPECT_EQ(waitForRecord(1), std::string(fringelux::kPluginPageAddress) + "\n");
    ASSERT_EQ(host_.destroyInstance(instance), kOfxStatOK);
    ASSERT_EQ(host_.unload(), kOfxStatOK);

    const auto clicks = events("browse_btn_clicked");
    ASSERT_EQ(clicks.size(), 1U);
    EXPECT_EQ(clicks[0]["properties"]["url"], fringelux::kPluginPageAddress);
    EXPECT_EQ(testsupport::readFile(record()), std::string(fringelux::kPluginPageAddress) + "\n");
}

TEST_F(InstanceChanged, the_module_outlives_a_host_close_while_the_opener_runs) {
    // An opener that outlives the host's use of the plug-in (a browser started in the foreground).
    testsupport::writeFile(bin_.path() / "xdg-open",
                           "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record().string() + "'\nsleep 1\n");
    ofxhost::Effect& instance = newInstance();
    ASSERT_EQ(host_.instanceChanged(instance, "param_8_browse_qov_plugins"), kOfxStatOK);
    ASSERT_EQ(waitForRecord(1), std::string(fringelux::kPluginPageAddress) + "\n");
    ASSERT_EQ(host_.destroyInstance(instance), kOfxStatOK);
    ASSERT_EQ(host_.unload(), kOfxStatOK);

    // Drop every reference the host holds, as a host closing the binary at quit does.
    void* module = ::dlopen(host_.binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    ::dlclose(module);
    ::dlclose(module);
    EXPECT_NE(::dlopen(host_.binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the module was unmapped while its reaper still waits for the opener";
    // The opener ends while the host has closed the plug-in: its reaper returns into mapped code.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

TEST_F(InstanceChanged, any_other_name_does_nothing) {
    ofxhost::Effect& instance = newInstance();
    for (const char* name : {"param_1_samples", "param_7_edge_mode", "param_8_browse_qov_plugins_grp",
                             "param_100_about", "no such parameter", ""}) {
        EXPECT_EQ(host_.instanceChanged(instance, name), kOfxStatOK) << name;
    }
    // A clip of the button's name is not the button.
    EXPECT_EQ(host_.instanceChanged(instance, "param_8_browse_qov_plugins", kOfxTypeClip), kOfxStatOK);
    ASSERT_EQ(host_.destroyInstance(instance), kOfxStatOK);
    ASSERT_EQ(host_.unload(), kOfxStatOK);
    EXPECT_TRUE(events("browse_btn_clicked").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(record()));
}

}  // namespace
