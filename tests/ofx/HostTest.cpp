// The OpenFX plug-in in the test host: registration, load and unload with their log lines and
// events, what describe and describe-in-context declare, and instance creation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BuildIdentity.h"
#include "Logger.h"
#include "OfxTestSupport.h"

namespace {

using ofxhost::PropType;
using ofxtest::kFilter;
using ofxtest::kGeneral;
using ofxtest::OfxHostTest;

class Registration : public OfxHostTest {};

TEST_F(Registration, one_plugin_however_often_the_host_asks) {
    // An entry added at each request would make the count climb to 2 and 3 here.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host_.pluginCount(), 1);
    }
    const OfxPlugin* plugin = host_.plugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->pluginApi, kOfxImageEffectPluginApi);
    EXPECT_EQ(plugin->apiVersion, 1);
    EXPECT_STREQ(plugin->pluginIdentifier, "com.qov.fringelux");
    // The OpenFX plug-in structure holds a major and a minor number alone, so 1.3.6 shows here as
    // 1 and 3; the last part appears in the welcome line and in the start event.
    EXPECT_EQ(plugin->pluginVersionMajor, 1U);
    EXPECT_EQ(plugin->pluginVersionMinor, 3U);
    // Registration named the support library's log under the logger's default folder, creating it;
    // nothing is written there and nothing is logged before load.
    EXPECT_TRUE(std::filesystem::is_directory(logger::detail::roaming_base() / "Qov"));
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

class LoadUnload : public OfxHostTest {};

TEST_F(LoadUnload, greets_the_host_and_sends_the_start_event_without_a_gpu) {
    ASSERT_EQ(host_.load(), kOfxStatOK);
    // One load must fetch each of these suites exactly once. A count of 0 means the suite was not
    // asked for, 2 that it was fetched again instead of being kept.
    for (const char* suite : {kOfxPropertySuite, kOfxImageEffectSuite, kOfxParameterSuite, kOfxMemorySuite,
                              kOfxMultiThreadSuite, kOfxMessageSuite}) {
        EXPECT_EQ(host_.fetchCount(suite), 1U) << suite;
    }
    const std::string log = logText();
    // With no newline in the log, find gives npos and substr takes the whole text; an empty log
    // gives an empty line, and the checks below then fail instead of throwing.
    const std::string firstLine = log.substr(0, log.find('\n'));
    EXPECT_NE(firstLine.find("[info]"), std::string::npos) << firstLine;
    // The closing bracket before the message ties it to the end of the line's prefix.
    EXPECT_NE(firstLine.find("] Welcome to Fringelux, v1.3.6 in Fringelux Test Host v2.5.1"),
              std::string::npos)
        << firstLine;
    EXPECT_EQ(count(log, "Logs saved here"), 0U);  // a debug line, below the minimum level
    // The analytics key that SetUp configures must stay out of the log file.
    EXPECT_EQ(count(log, "phc_ofx_test_key"), 0U);

    // The event travels over HTTP and load may return before it arrives, so the events are read
    // after the first request is in; otherwise the list could still be empty.
    ASSERT_TRUE(server_.waitForRequests(1, std::chrono::seconds(10)));
    const auto started = events("plugin_started");
    ASSERT_EQ(started.size(), 1U);
    const auto& p = started[0]["properties"];
    EXPECT_EQ(p["host_app"], "Fringelux Test Host");
    EXPECT_EQ(p["host_version"], "2.5.1");
    EXPECT_EQ(p["plugin_name"], "Fringelux");
    EXPECT_EQ(p["plugin_version"], "1.3.6");
    EXPECT_EQ(p["build_commit"], fringelux::build::kCommit);
    EXPECT_EQ(p["build_timestamp"], fringelux::build::kOfxTimestamp);
    // The key's presence is compared with the flag, not its value: when kDirty is false the
    // property must be absent, not sent as false.
    EXPECT_EQ(p.contains("build_dirty"), fringelux::build::kDirty);
    // No instance exists yet, so the engine has not started and there is no device to name. The
    // finish event in the Instances case carries both values.
    EXPECT_FALSE(p.contains("gpu_name"));
    EXPECT_FALSE(p.contains("gpu_backend"));
    EXPECT_EQ(started[0]["api_key"], "phc_ofx_test_key");

    ASSERT_EQ(host_.unload(), kOfxStatOK);
    // There is no wait here: the finish event must have reached the server by the time unload
    // returns, since the host may drop the plug-in after that.
    EXPECT_EQ(events("plugin_finished").size(), 1U);
    const std::string after = logText();
    EXPECT_NE(after.find("Fringelux Bye!"), std::string::npos);
    // A missing shutdown line gives npos, the largest value, and fails this comparison. A missing
    // farewell would let it pass, which the check above rules out.
    EXPECT_LT(after.find("Analytics shutting down"), after.find("Fringelux Bye!"));
}

// Runs two rounds in one process, so whatever unload tears down has to be built again by the next
// load.
TEST_F(LoadUnload, loads_again_after_unload) {
    ASSERT_EQ(host_.load(), kOfxStatOK);
    ASSERT_EQ(host_.describe(), kOfxStatOK);
    ASSERT_EQ(host_.unload(), kOfxStatOK);
    ASSERT_EQ(host_.load(), kOfxStatOK);
    ASSERT_EQ(host_.describe(), kOfxStatOK);
    ASSERT_EQ(host_.describeInContext(kFilter), kOfxStatOK);
    ASSERT_EQ(host_.unload(), kOfxStatOK);
    EXPECT_EQ(count(logText(), "Welcome to Fringelux"), 2U);
    EXPECT_EQ(events("plugin_started").size(), 2U);
    EXPECT_EQ(events("plugin_finished").size(), 2U);
}

TEST_F(LoadUnload, a_missing_suite_refuses_the_load) {
    host_.hideSuite(kOfxParameterSuite);
    EXPECT_EQ(host_.load(), kOfxStatErrMissingHostFeature);
    // A refused load leaves the plug-in unloaded: describe gives the same status as it does after
    // an unload.
    EXPECT_EQ(host_.describe(), kOfxStatErrMissingHostFeature);
}

// The reply to an action the plug-in does not know must not depend on whether it is loaded, and
// the null handles are not refused.
TEST_F(LoadUnload, unknown_actions_answer_default_before_load_between_and_after_unload) {
    const char* unknown = "OfxActionSomethingNew";
    EXPECT_EQ(host_.action(unknown, nullptr, nullptr, nullptr), kOfxStatReplyDefault);
    ASSERT_EQ(host_.load(), kOfxStatOK);
    EXPECT_EQ(host_.action(unknown, nullptr, nullptr, nullptr), kOfxStatReplyDefault);
    ASSERT_EQ(host_.unload(), kOfxStatOK);
    EXPECT_EQ(host_.action(unknown, nullptr, nullptr, nullptr), kOfxStatReplyDefault);
    // Known actions still need the load.
    EXPECT_EQ(host_.describe(), kOfxStatErrMissingHostFeature);
}

// Checks what the plug-in wrote: lastWrite gives null where no write is recorded. The helpers take
// the property set by name, such as "plugin" or a context and a clip joined by a slash.
class Describe : public OfxHostTest {
protected:
    // ASSERT in a void helper leaves only the helper, not the test, so a missing property is
    // reported and the test goes on to the next. The type is compared besides the value, so a
    // write through the setter of another type fails too.
    void expectString(const std::string& set, const char* property, const std::string& value, int index = 0) {
        const ofxhost::PropWrite* write = host_.lastWrite(set, property, index);
        ASSERT_NE(write, nullptr) << set << " " << property << "[" << index << "]";
        EXPECT_EQ(write->type, PropType::String) << property;
        EXPECT_EQ(write->value.s, value) << set << " " << property << "[" << index << "]";
    }
    void expectInt(const std::string& set, const char* property, int value, int index = 0) {
        const ofxhost::PropWrite* write = host_.lastWrite(set, property, index);
        ASSERT_NE(write, nullptr) << set << " " << property << "[" << index << "]";
        EXPECT_EQ(write->type, PropType::Int) << property;
        EXPECT_EQ(write->value.i, value) << set << " " << property << "[" << index << "]";
    }
    void expectDouble(const std::string& set, const char* property, double value, int index = 0) {
        const ofxhost::PropWrite* write = host_.lastWrite(set, property, index);
        ASSERT_NE(write, nullptr) << set << " " << property << "[" << index << "]";
        EXPECT_EQ(write->type, PropType::Double) << property;
        // Compared exactly, without tolerance, so callers have to build the expected value with
        // the same arithmetic and precision as the plug-in.
        EXPECT_EQ(write->value.d, value) << set << " " << property << "[" << index << "]";
    }
    void expectUnset(const std::string& set, const char* property) {
        EXPECT_EQ(host_.lastWrite(set, property), nullptr) << set << " " << property;
    }
};

TEST_F(Describe, declares_every_property_of_the_effect) {
    ASSERT_EQ(host_.load(), kOfxStatOK);
    ASSERT_EQ(host_.describe(), kOfxStatOK);
    const std::string d = "plugin";
    expectString(d, kOfxPropLabel, "Fringelux");
    expectString(d, kOfxPropShortLabel, "Fringelux");
    expectString(d, kOfxPropLongLabel, "Fringelux");
    expectString(d, kOfxImageEffectPluginPropGrouping, "Qov");
    expectString(d, kOfxPropPluginDescription,
                 "Fringelux is a chromatic aberration effect plugin using WebGPU");
    // The index is part of the check: filter comes first and general second. The dimension checks
    // below catch what these cannot, an extra element after the expected ones.
    expectString(d, kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
    expectString(d, kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextGeneral, 1);
    // The 16-bit integer depth is not expected here, although the render tests show that the
    // plug-in renders it when a host hands it out.
    expectString(d, kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthByte, 0);
    expectString(d, kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthHalf, 1);
    expectString(d, kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthFloat, 2);
    EXPECT_EQ(host_.pluginDescriptor().props->dimension(kOfxImageEffectPropSupportedContexts), 2);
    EXPECT_EQ(host_.pluginDescriptor().props->dimension(kOfxImageEffectPropSupportedPixelDepths), 3);
    // These zeros must be written out; a value merely left to the host's default would have no
    // recorded write and fail.
    expectInt(d, kOfxImageEffectPluginPropSingleInstance, 0);
    expectInt(d, kOfxImageEffectPluginPropHostFrameThreading, 0);
    expectInt(d, kOfxImageEffectPropSupportsMultiResolution, 0);
    expectInt(d, kOfxImageEffectPropSupportsTiles, 0);
    expectInt(d, kOfxImageEffectPropTemporalClipAccess, 0);
    expectInt(d, kOfxImageEffectPluginPropFieldRenderTwiceAlways, 0);
    expectInt(d, kOfxImageEffectPropSupportsMultipleClipPARs, 0);

    // Describing into the same descriptor again gives the same values, not more of them.
    ASSERT_EQ(host_.describe(), kOfxStatOK);
    // Appending instead of writing by index would leave 4 contexts here and 6 depths on the next
    // line.
    EXPECT_EQ(host_.pluginDescriptor().props->dimension(kOfxImageEffectPropSupportedContexts), 2);
    EXPECT_EQ(host_.pluginDescriptor().props->dimension(kOfxImageEffectPropSupportedPixelDepths), 3);
}

class DescribeInContext : public Describe, public ::testing::WithParamInterface<const char*> {};

TEST_P(DescribeInContext, declares_both_clips_and_the_seven_parameters) {
    const std::string c = GetParam();
    startPlugin(c);
    ofxhost::Effect* descriptor = host_.contextDescriptor(c);
    ASSERT_NE(descriptor, nullptr);

    ASSERT_EQ(descriptor->clips.size(), 2U);
    EXPECT_EQ(descriptor->clips[0]->name, "Source");
    EXPECT_EQ(descriptor->clips[1]->name, "Output");
    const std::string source = c + "/Source";
    expectString(source, kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA, 0);
    EXPECT_EQ(descriptor->clips[0]->props->dimension(kOfxImageEffectPropSupportedComponents), 1);
    expectInt(source, kOfxImageEffectPropTemporalClipAccess, 0);
    expectInt(source, kOfxImageEffectPropSupportsTiles, 0);
    expectInt(source, kOfxImageClipPropIsMask, 0);
    const std::string output = c + "/Output";
    expectString(output, kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA, 0);
    // Alpha is offered for the output, yet the render action refuses an output clip set to it.
    expectString(output, kOfxImageEffectPropSupportedComponents, kOfxImageComponentAlpha, 1);
    expectInt(output, kOfxImageEffectPropSupportsTiles, 0);

    // The button's group first, then the seven parameters in set order.
    std::vector<std::pair<std::string, std::string>> defined;
    // Collecting the pairs and comparing the vectors in one go checks names, types, order and
    // count together; an extra parameter fails as well.
    for (const auto& param : descriptor->paramSet.params) {
        defined.emplace_back(param->name, param->type);
    }
    // The numbers in the names are ids, not positions: after the group they run 8, 1, 2, 10, 9,
    // 11, 7 in the order of definition.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"param_8_browse_qov_plugins_grp", kOfxParamTypeGroup},
        {"param_8_browse_qov_plugins", kOfxParamTypePushButton},
        {"param_1_samples", kOfxParamTypeInteger},
        {"param_2_strength", kOfxParamTypeDouble},
        {"param_10_separation", kOfxParamTypeDouble},
        {"param_9_edge_attraction_power", kOfxParamTypeDouble},
        {"param_11_direction", kOfxParamTypeChoice},
        {"param_7_edge_mode", kOfxParamTypeChoice},
    };
    EXPECT_EQ(defined, expected);

    const std::string p = c + "/";
    const std::string group = p + "param_8_browse_qov_plugins_grp";
    expectString(group, kOfxPropLabel, "Check out more!");
    expectUnset(group, kOfxPropShortLabel);
    expectUnset(group, kOfxPropLongLabel);
    expectInt(group, kOfxParamPropGroupOpen, 1);
    const std::string button = p + "param_8_browse_qov_plugins";
    for (const char* label : {kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel}) {
        expectString(button, label, "Browse Qov Plugins");
    }
    expectString(button, kOfxParamPropHint, "Check out more!");
    expectString(button, kOfxParamPropParent, "param_8_browse_qov_plugins_grp");

    const std::string samples = p + "param_1_samples";
    expectString(samples, kOfxPropLabel, "Samples");
    expectInt(samples, kOfxParamPropDefault, 16);
    expectInt(samples, kOfxParamPropMin, 1);
    expectInt(samples, kOfxParamPropMax, 64);
    expectInt(samples, kOfxParamPropDisplayMin, 1);
    expectInt(samples, kOfxParamPropDisplayMax, 64);

    struct DoubleCase {
        const char* name;
        const char* label;
        double def, min, max;
    };
    // Fixed sliders show the divided values, each quotient in single precision.
    const DoubleCase doubles[] = {
        {"param_2_strength", "Strength", static_cast<double>(40.0f / 100.0f), 0.0, 5.0},
        {"param_10_separation", "Separation", 1.0, 0.0, 1.0},
        {"param_9_edge_attraction_power", "Edge Attraction Power", 4.0, 1.0, 8.0},
    };
    for (const DoubleCase& d : doubles) {
        const std::string set = p + d.name;
        for (const char* label : {kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel}) {
            expectString(set, label, d.label);
        }
        // 40.0f / 100.0f widens to about 0.400000006, so with the exact comparison the literal 0.4
        // would fail.
        expectDouble(set, kOfxParamPropDefault, d.def);
        expectDouble(set, kOfxParamPropMin, d.min);
        expectDouble(set, kOfxParamPropMax, d.max);
        expectDouble(set, kOfxParamPropDisplayMin, d.min);
        expectDouble(set, kOfxParamPropDisplayMax, d.max);
        // The step, in contrast, has to be the double 0.1; a widened 0.1f, about 0.1000000015,
        // would fail.
        expectDouble(set, kOfxParamPropIncrement, 0.1);
        expectUnset(set, kOfxParamPropDoubleType);
    }

    struct ChoiceCase {
        const char* name;
        const char* label;
        std::vector<std::string> options;
    };
    const ChoiceCase choices[] = {
        {"param_11_direction", "Direction", {"Both", "Inward", "Outward"}},
        {"param_7_edge_mode", "Edge Mode", {"Transparency", "Mirror Repeat", "Clamp to Edge", "Repeat"}},
    };
    for (const ChoiceCase& choice : choices) {
        const std::string set = p + choice.name;
        expectString(set, kOfxPropLabel, choice.label);
        expectInt(set, kOfxParamPropDefault, 1);  // "Inward", "Mirror Repeat"
        const ofxhost::Param* param = descriptor->param(choice.name);
        ASSERT_NE(param, nullptr);
        // The count catches options beyond the expected ones, which the loop would not look at.
        // The position of each text matters because the chosen index is what the shader gets.
        ASSERT_EQ(param->props->dimension(kOfxParamPropChoiceOption),
                  static_cast<int>(choice.options.size()));
        for (std::size_t i = 0; i < choice.options.size(); ++i) {
            expectString(set, kOfxParamPropChoiceOption, choice.options[i], static_cast<int>(i));
        }
        expectUnset(set, kOfxParamPropChoiceOrder);
    }
}

INSTANTIATE_TEST_SUITE_P(BothContexts, DescribeInContext, ::testing::Values(kFilter, kGeneral));

class Instances : public OfxHostTest {};

TEST_F(Instances, the_first_starts_the_engine_and_sends_the_gpu_a_second_does_not) {
    startPlugin();
    ofxhost::Effect& first = newInstance();
    // Created while the first is still alive, so the engine is already running and both counts
    // below must stay at 1.
    ofxhost::Effect& second = newInstance();
    const std::string log = logText();
    EXPECT_EQ(count(log, "[qv::gpu::Engine] Initializing WebGPU compute engine..."), 1U);
    EXPECT_EQ(count(log, "[qv::gpu::Engine] Initialization complete"), 1U);
    EXPECT_EQ(host_.destroyInstance(second), kOfxStatOK);
    EXPECT_EQ(host_.destroyInstance(first), kOfxStatOK);
    ASSERT_EQ(host_.unload(), kOfxStatOK);

    const auto finished = events("plugin_finished");
    ASSERT_EQ(finished.size(), 1U);
    // These names belong to SwiftShader, the software Vulkan driver, so the case needs that driver
    // to be the one the engine picks.
    EXPECT_EQ(finished[0]["properties"]["gpu_name"], "SwiftShader Device (Subzero)");
    EXPECT_EQ(finished[0]["properties"]["gpu_backend"], "Vulkan");
}

TEST_F(Instances, actions_on_an_unknown_instance_are_refused) {
    startPlugin();
    ofxhost::Effect& instance = newInstance();
    void* effect = instance.props->getPointer(kOfxPropInstanceData);
    ASSERT_NE(effect, nullptr);
    instance.props->setPointer(kOfxPropInstanceData, nullptr);
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 4, 4}), kOfxStatErrBadHandle);
    // Put back before the destroy, so that the plug-in gets its own pointer again and can find the
    // instance.
    instance.props->setPointer(kOfxPropInstanceData, effect);
    EXPECT_EQ(host_.destroyInstance(instance), kOfxStatOK);
}

}  // namespace
