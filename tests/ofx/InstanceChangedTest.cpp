// Parameter changes: the browse button sends one analytics event and starts the opener once with
// the same address; every other name does nothing. A stand-in for the system's opener records the
// addresses (OpenerRecord.h).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "OfxTestSupport.h"
#include "OpenerRecord.h"
#include "PluginPage.h"

namespace {

using ofxtest::OfxHostTest;

class InstanceChanged : public OfxHostTest {
protected:
    void SetUp() override {
        OfxHostTest::SetUp();
        startPlugin();
    }

    testsupport::OpenerRecord opener_;
};

TEST_F(InstanceChanged, the_browse_button_sends_one_event_and_opens_the_page_once) {
    ofxhost::Effect& instance = newInstance();
    ASSERT_EQ(host_.instanceChanged(instance, "param_8_browse_qov_plugins"), kOfxStatOK);
    EXPECT_EQ(opener_.waitFor(1), std::string(fringelux::kPluginPageAddress) + "\n");
    ASSERT_EQ(host_.destroyInstance(instance), kOfxStatOK);
    ASSERT_EQ(host_.unload(), kOfxStatOK);

    const auto clicks = events("browse_btn_clicked");
    ASSERT_EQ(clicks.size(), 1U);
    EXPECT_EQ(clicks[0]["properties"]["url"], fringelux::kPluginPageAddress);
    EXPECT_EQ(opener_.text(), std::string(fringelux::kPluginPageAddress) + "\n");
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
    EXPECT_EQ(opener_.text(), "");
}

}  // namespace
