// Rendering through the OpenFX plug-in on the real device: all four depths against the tests'
// CPU model of the pass, with the host's parameter values; the refusals and their statuses, the
// images always released; the fallback frame beyond the device limit; several instances on
// several host threads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "FringeluxUniforms.h"
#include "HalfFloat.h"
#include "OfxFrameModel.h"
#include "OfxTestSupport.h"
#include "ShaderModel.h"

namespace {

using ofxhost::Effect;
using ofxhost::Frame;
using ofxtest::OfxHostTest;

using ofxtest::applySettings;
using ofxtest::largestDifference;
using ofxtest::modelInput;
using ofxtest::pattern;
using ofxtest::setClip;
using ofxtest::Settings;
using ofxtest::uniformsOf;

// Fixture with the plug-in already started in the filter context. A test fills the clips through
// instanceWith, renders, and reads the result straight from the frame of the "Output" clip.
class Render : public OfxHostTest {
protected:
    // An instance whose clips hand out `source` and a fresh output of the same depth.
    Effect& instanceWith(const Frame& source, const std::string& outputDepth = "") {
        Effect& instance = newInstance();
        setClip(instance, "Source", source);
        // The output takes over depth, size and padding, but not bounds or negativeRowBytes. A
        // test that changes those on its source must set them on the output frame too.
        setClip(instance, "Output",
                Frame(outputDepth.empty() ? source.depth : outputDepth, source.width, source.height,
                      source.padding));
        return instance;
    }

    // The upper edges are exclusive: a 40 x 28 frame gives {0, 0, 40, 28}.
    static OfxRectI wholeOf(const Frame& frame) { return {0, 0, frame.width, frame.height}; }

    void SetUp() override {
        // The base loads the bundle, which startPlugin needs before it can call load and describe.
        OfxHostTest::SetUp();
        startPlugin();
    }
};

// Takes the OpenFX bit-depth string as its parameter, which both builds the source and, through
// instanceWith, sets the depth of the output.
class RenderDepths : public Render, public ::testing::WithParamInterface<const char*> {};

TEST_P(RenderDepths, matches_the_model_with_the_hosts_parameter_values) {
    const Frame source = pattern(GetParam(), 40, 28, 24);
    Effect& instance = instanceWith(source);
    Settings settings;
    applySettings(instance, settings);

    ASSERT_EQ(host_.render(instance, 0.0, wholeOf(source)), kOfxStatOK);
    const Frame& output = instance.clip("Output")->frame;
    EXPECT_TRUE(output.paddingIntact());
    // One fetch for the source and one for the output. The fetch count is a running total, while
    // the outstanding count must fall back to zero once the render returns.
    EXPECT_EQ(host_.imagesFetched(), 2U);
    EXPECT_EQ(host_.imagesOutstanding(), 0U);

    const effecttest::Frame input = modelInput(source);
    const FringeluxUniforms u = uniformsOf(settings, source.width, source.height);
    // The tolerance is two steps of an 8-bit channel, about 0.0078, and applies to the deeper
    // formats as well.
    EXPECT_LE(largestDifference(output, effecttest::modelChromatic(input, u)), 2.0 / 255.0) << GetParam();

    // The values that matter reached the shader as the host showed them: Strength 0.4 (not 40)
    // and Direction "Both" (index 0, not 1).
    FringeluxUniforms undivided = u;
    // These counter-checks show that the picture can reveal a wrong uniform. Their thresholds,
    // 0.05 and 0.01, lie above the 0.0078 allowed for a match, so a frame that fits the right
    // model can't fit these by tolerance alone. On a flat picture a wrong strength or direction
    // could go unnoticed.
    undivided.strength = 40.0f;
    EXPECT_GT(largestDifference(output, effecttest::modelChromatic(input, undivided)), 0.05);
    FringeluxUniforms inward = u;
    inward.direction = 1;
    EXPECT_GT(largestDifference(output, effecttest::modelChromatic(input, inward)), 0.01);
    EXPECT_EQ(host_.destroyInstance(instance), kOfxStatOK);
}

INSTANTIATE_TEST_SUITE_P(AllDepths, RenderDepths,
                         ::testing::Values(kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthHalf,
                                           kOfxBitDepthFloat));

// A host value beyond a parameter's declared range renders exactly as the bound it is held to, a
// NaN as the parameter's default; so no value makes a frame cost more than the largest declared
// setting (Samples 10^6 used to be the shader's loop count).
TEST_F(Render, out_of_range_and_non_finite_values_render_as_the_values_they_are_held_to) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr int kIntMin = std::numeric_limits<int>::min();
    constexpr int kIntMax = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        const char* param;
        double value;  // the host's value (an integer for Samples and the choices)
        double held;   // the in-range value it must render as
    };
    // The held values trace the ranges: samples 1 to 64, strength 0 to 5, separation 0 to 1, power
    // 1 to 8, direction 0 to 2, edge mode 0 to 3. For NaN, strength (0.4) and power (4) tell a
    // default from a bound; separation can't, because its default of 1 is also its upper bound.
    const Case cases[] = {
        {"samples 10^6", "param_1_samples", 1e6, 64},
        {"samples 65", "param_1_samples", 65, 64},
        {"samples INT_MAX", "param_1_samples", kIntMax, 64},
        {"samples 0", "param_1_samples", 0, 1},
        {"samples -3", "param_1_samples", -3, 1},
        {"samples INT_MIN", "param_1_samples", kIntMin, 1},
        {"strength 10^6", "param_2_strength", 1e6, 5},
        {"strength 5.01", "param_2_strength", 5.01, 5},
        {"strength -1", "param_2_strength", -1, 0},
        {"strength beyond float", "param_2_strength", 1e300, 5},
        {"strength +inf", "param_2_strength", kInf, 5},
        {"strength -inf", "param_2_strength", -kInf, 0},
        {"strength NaN", "param_2_strength", kNaN, 0.4},
        {"separation 7", "param_10_separation", 7, 1},
        {"separation -0.5", "param_10_separation", -0.5, 0},
        {"separation -inf", "param_10_separation", -kInf, 0},
        {"separation NaN", "param_10_separation", kNaN, 1},
        {"power 0", "param_9_edge_attraction_power", 0, 1},
        {"power 9", "param_9_edge_attraction_power", 9, 8},
        {"power below float", "param_9_edge_attraction_power", -1e300, 1},
        {"power +inf", "param_9_edge_attraction_power", kInf, 8},
        {"power -inf", "param_9_edge_attraction_power", -kInf, 1},
        {"power NaN", "param_9_edge_attraction_power", kNaN, 4},
        {"direction 3", "param_11_direction", 3, 2},
        {"direction -1", "param_11_direction", -1, 0},
        {"direction INT_MAX", "param_11_direction", kIntMax, 2},
        {"edge mode 4", "param_7_edge_mode", 4, 3},
        {"edge mode -2", "param_7_edge_mode", -2, 0},
        {"edge mode INT_MIN", "param_7_edge_mode", kIntMin, 0},
    };
    const Frame source = pattern(kOfxBitDepthFloat, 16, 10, 8);
    Effect& instance = instanceWith(source);
    auto render = [&](const char* param, double value) {
        // All cases share one instance, so every parameter goes back to the Settings values first;
        // otherwise the previous case's value would still be in force.
        applySettings(instance, Settings{});
        ofxhost::Param* p = instance.param(param);
        // Converting NaN, an infinity or 1e300 to int is undefined behaviour, so a double
        // parameter gets 0 here and carries its value in doubleValue. Samples and the choices fit
        // an int, INT_MIN and INT_MAX included.
        p->intValue = p->type == kOfxParamTypeDouble ? 0 : static_cast<int>(value);
        p->doubleValue = value;
        EXPECT_EQ(host_.render(instance, 0.0, wholeOf(source)), kOfxStatOK);
        // A copy, because the next call renders into the same clip frame and the caller compares
        // the two results.
        const Frame output = instance.clip("Output")->frame;
        EXPECT_TRUE(output.paddingIntact());
        return output;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Frame out = render(c.param, c.value);
        // Compares the whole buffers, byte for byte. Two renders that left the buffer alone would
        // match as well, which is why the frame is also compared with the model below.
        EXPECT_EQ(out.bytes, render(c.param, c.held).bytes);
        // Rendered by the pass with the held value.
        Settings held;
        const std::string name = c.param;
        // Puts the held value into the matching Settings field. The last branch takes whatever
        // name is left as the edge mode, so a case for another parameter needs a branch of its
        // own.
        if (name == "param_1_samples") {
            held.samples = static_cast<int>(c.held);
        } else if (name == "param_2_strength") {
            held.strength = c.held;
        } else if (name == "param_10_separation") {
            held.separation = c.held;
        } else if (name == "param_9_edge_attraction_power") {
            held.power = c.held;
        } else if (name == "param_11_direction") {
            held.direction = static_cast<int>(c.held);
        } else {
            held.edgeMode = static_cast<int>(c.held);
        }
        const FringeluxUniforms u = uniformsOf(held, source.width, source.height);
        EXPECT_LE(largestDifference(out, effecttest::modelChromatic(modelInput(source), u)), 2.0 / 255.0);
    }
}

TEST_F(Render, an_instance_of_the_general_context_renders_the_same) {
    // SetUp described the filter context; the general one has to be described as well before an
    // instance can be created in it.
    ASSERT_EQ(host_.describeInContext(ofxtest::kGeneral), kOfxStatOK);
    const Frame source = pattern(kOfxBitDepthHalf, 24, 16, 8);
    OfxStatus status = kOfxStatFailed;
    Effect* general = host_.createInstance(ofxtest::kGeneral, &status);
    ASSERT_EQ(status, kOfxStatOK);
    ASSERT_NE(general, nullptr);
    // No applySettings call follows, so the instance keeps the values it was created with. Apart
    // from strength, they all differ from those of a default Settings, so the model comparison can
    // tell the two sets apart.
    setClip(*general, "Source", source);
    setClip(*general, "Output", Frame(source.depth, source.width, source.height, source.padding));
    ASSERT_EQ(host_.render(*general, 0.0, wholeOf(source)), kOfxStatOK);
    // Untouched parameters: the table's defaults (16, 0.4, 1, 4, "Inward", "Mirror Repeat").
    const Settings defaults{16, 0.4, 1.0, 4.0, 1, 1};
    const FringeluxUniforms u = uniformsOf(defaults, source.width, source.height);
    EXPECT_LE(
        largestDifference(general->clip("Output")->frame, effecttest::modelChromatic(modelInput(source), u)),
        2.0 / 255.0);
}

TEST_F(Render, rows_handed_out_top_down_render_the_same) {
    Frame source = pattern(kOfxBitDepthFloat, 32, 20, 16);
    Effect& plain = instanceWith(source);
    ASSERT_EQ(host_.render(plain, 0.0, wholeOf(source)), kOfxStatOK);

    // Set after the picture is filled, so both renders start from the same pixel values and differ
    // in the row order handed to the plug-in. The output needs the flag separately, as
    // instanceWith makes a fresh frame.
    source.negativeRowBytes = true;
    Effect& flipped = instanceWith(source);
    flipped.clip("Output")->frame.negativeRowBytes = true;
    ASSERT_EQ(host_.render(flipped, 0.0, wholeOf(source)), kOfxStatOK);
    // Each instance has its own clips, so the second render leaves the first result in place and
    // both can be read here by reference.
    const Frame& a = plain.clip("Output")->frame;
    const Frame& b = flipped.clip("Output")->frame;
    EXPECT_TRUE(b.paddingIntact());
    double largest = 0.0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                largest = std::max(largest, std::fabs(a.get(x, y, c) - b.get(x, y, c)));
            }
        }
    }
    EXPECT_LE(largest, 2.0 / 255.0);  // the pass is symmetric under a vertical flip
}

TEST_F(Render, an_alpha_output_is_refused_before_any_image_is_fetched) {
    Effect& instance = instanceWith(pattern(kOfxBitDepthFloat, 8, 8, 0));
    // Changes the property of the clip, not an image. With no fetch counted, the refusal must rest
    // on what the clip reports.
    instance.clip("Output")->props->setString(kOfxImageEffectPropComponents, kOfxImageComponentAlpha);
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 8, 8}), kOfxStatErrUnsupported);
    EXPECT_EQ(host_.imagesFetched(), 0U);
}

TEST_F(Render, mismatched_depths_are_refused_and_both_images_released) {
    Effect& instance = instanceWith(pattern(kOfxBitDepthByte, 8, 8, 0), kOfxBitDepthFloat);
    // Byte source against float output. The mismatch comes to light after both images were
    // fetched, so this error path has two images to give back.
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 8, 8}), kOfxStatErrValue);
    EXPECT_EQ(host_.imagesFetched(), 2U);
    EXPECT_EQ(host_.imagesOutstanding(), 0U);
    EXPECT_NE(logText().find("[err] [thread "), std::string::npos);
    EXPECT_EQ(count(logText(), "Bit depth or Components doesn't match"), 1U);
}

TEST_F(Render, none_custom_and_unknown_depths_are_refused) {
    struct Case {
        const char* depth;
        const char* line;
    };
    const Case cases[] = {
        {kOfxBitDepthNone, "] 0 is unsupported"},
        {"OfxBitDepthVendorPacked", "] 5 is unsupported"},
        {"not a depth", "] -1 is unsupported"},
    };
    for (const Case& c : cases) {
        Frame source = pattern(kOfxBitDepthByte, 8, 8, 0);
        // The picture is made as bytes and then relabelled. instanceWith copies the new label to
        // the output, so both depths agree and the refusal is kOfxStatErrUnsupported, not the
        // kOfxStatErrValue of a mismatch.
        source.depth = c.depth;
        Effect& instance = instanceWith(source);
        EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 8, 8}), kOfxStatErrUnsupported) << c.depth;
        // The log grows over the loop, but each case looks for its own number (0, 5 or -1), so a
        // count of one holds for every case.
        EXPECT_EQ(count(logText(), c.line), 1U) << c.depth;
        EXPECT_EQ(host_.imagesOutstanding(), 0U) << c.depth;
    }
}

TEST_F(Render, images_are_released_when_a_fetch_or_a_read_fails) {
    Effect& instance = instanceWith(pattern(kOfxBitDepthFloat, 8, 8, 0));
    // The host's own status has to come back from the render unchanged: kOfxStatErrMemory here,
    // kOfxStatErrBadHandle for the parameter read below.
    host_.failCall("clipGetImage", kOfxStatErrMemory, "Source");
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 8, 8}), kOfxStatErrMemory);
    EXPECT_EQ(host_.imagesFetched(), 1U);  // the output, released again
    EXPECT_EQ(host_.imagesOutstanding(), 0U);

    // Without this the source fetch would go on failing, and the render would not get as far as
    // the second failure under test.
    host_.clearFailures();
    host_.failCall("paramGetValue", kOfxStatErrBadHandle, "param_7_edge_mode");
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 8, 8}), kOfxStatErrBadHandle);
    EXPECT_EQ(host_.imagesOutstanding(), 0U);
}

TEST_F(Render, a_source_without_an_image_fails_without_touching_the_output) {
    Effect& instance = instanceWith(pattern(kOfxBitDepthFloat, 8, 8, 0));
    instance.clip("Source")->hasImage = false;
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 8, 8}), kOfxStatFailed);
    EXPECT_EQ(host_.imagesOutstanding(), 0U);
}

TEST_F(Render, images_smaller_than_the_window_are_refused) {
    const Frame source = pattern(kOfxBitDepthFloat, 8, 8, 0);
    Effect& instance = instanceWith(source);
    // Two ways to miss the window: here it ends at column 9 while the images end at 8; below, the
    // source starts at column 2, so window columns 0 and 1 have no pixels although the right edges
    // agree.
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 9, 8}), kOfxStatErrValue);
    instance.clip("Source")->frame.bounds = {2, 0, 8, 8};
    EXPECT_EQ(host_.render(instance, 0.0, {0, 0, 8, 8}), kOfxStatErrValue);
    EXPECT_EQ(host_.imagesOutstanding(), 0U);
}

TEST_F(Render, a_parameter_the_host_lacks_reads_as_zero) {
    const Frame source = pattern(kOfxBitDepthFloat, 24, 16, 0);
    Effect& instance = instanceWith(source);
    Settings settings;
    applySettings(instance, settings);
    // A missing handle is tolerated, unlike the failed paramGetValue above, which ends the render.
    // The failure is set after applySettings stored 0.8, so a result that fits separation 0 shows
    // that neither the stored value nor the default of 1 was used.
    host_.failCall("paramGetHandle", kOfxStatErrUnknown, "param_10_separation");
    ASSERT_EQ(host_.render(instance, 0.0, wholeOf(source)), kOfxStatOK);
    settings.separation = 0.0;
    const FringeluxUniforms u = uniformsOf(settings, source.width, source.height);
    EXPECT_LE(
        largestDifference(instance.clip("Output")->frame, effecttest::modelChromatic(modelInput(source), u)),
        2.0 / 255.0);
}

TEST_F(Render, a_frame_beyond_the_device_limit_gives_the_fallback_frame) {
    // 8193 columns: one more than SwiftShader's maxTextureDimension2D.
    const Frame source = pattern(kOfxBitDepthFloat, 8193, 120, 0);
    Effect& instance = instanceWith(source);
    Frame& output = instance.clip("Output")->frame;
    for (int x = 0; x < output.width; ++x) {
        // Marks the green channel of row 60. The dimming check below reads that row at column 10,
        // so a fallback that left old pixels behind would fail there.
        output.set(x, 60, 1, 0.77);  // whatever the host's buffer held before
    }
    // The engine's start may have warned already (the Windows backend fallback); the render adds one.
    const std::size_t warningsBefore = count(logText(), "[warn] [thread ");
    // The skipped pass still counts as a successful render for the host, since the output holds a
    // complete frame.
    ASSERT_EQ(host_.render(instance, 0.0, wholeOf(source)), kOfxStatOK);
    EXPECT_EQ(host_.imagesOutstanding(), 0U);
    const std::string log = logText();
    EXPECT_EQ(count(log, "[Fringelux] Render skipped: texture exceeds WebGPU limit "), 1U);
    EXPECT_EQ(count(log, "[warn] [thread "), warningsBefore + 1);
    EXPECT_EQ(count(log, "[Fringelux] Render fallback: dimmed passthrough frame with warning plate"), 1U);

    // Left of the plate (x < 574): the input dimmed, alpha kept.
    for (int y : {0, 60, 119}) {
        for (int c = 0; c < 3; ++c) {
            // Colour is scaled by 0.45, so 0.8 becomes 0.36, while alpha passes through unscaled.
            EXPECT_NEAR(output.get(10, y, c), source.get(10, y, c) * 0.45, 1e-6) << y << " " << c;
        }
        EXPECT_FLOAT_EQ(static_cast<float>(output.get(10, y, 3)), static_cast<float>(source.get(10, y, 3)));
    }
    // The plate (96 rows from row 12 of the upright picture) is drawn upright in the host's
    // bottom-up rows: its accent band is at the top of the picture, the highest memory rows.
    const int top = output.height - 1 - 12;  // memory row of the plate's first row
    // With 120 rows, picture row 12 is memory row 120 - 1 - 12 = 107, and the plate's last row,
    // 107, is memory row 12. The margins above and below are equal, so position alone wouldn't
    // reveal an upside-down plate; the accent band at one end and the plain plate colour at the
    // other do.
    EXPECT_FLOAT_EQ(static_cast<float>(output.get(600, top, 0)), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(output.get(600, top, 1)), 0.43f);
    EXPECT_FLOAT_EQ(static_cast<float>(output.get(600, top, 2)), 0.0f);
    const int bottom = output.height - 1 - (12 + 95);  // the plate's last row: plate colour
    EXPECT_FLOAT_EQ(static_cast<float>(output.get(600, bottom, 0)), 0.04f);
    EXPECT_FLOAT_EQ(static_cast<float>(output.get(600, bottom, 3)), 1.0f);
    // Text in the plate's bright colour somewhere in its middle rows.
    int textPixels = 0;
    // The plate is 7045 columns wide and centred: (8193 - 7045) / 2 = 574. Every third column is
    // sampled to keep the scan short, and the red channel is enough to spot the text colour.
    for (int y = bottom; y <= top; ++y) {
        for (int x = 574; x < 574 + 7045; x += 3) {
            textPixels += std::fabs(output.get(x, y, 0) - 0.92) < 1e-6 ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 100);
}

TEST_F(Render, the_fallback_frame_stays_inside_the_window_and_the_image) {
    // Images reaching two columns left of x = 0, rows padded: the fallback writes the window only.
    Frame source = pattern(kOfxBitDepthByte, 8195, 40, 16);
    // The image is 8195 columns wide, from -2 to 8193, so window column x is image column x + 2.
    // The window itself is 8193 wide, which is still beyond the device limit.
    source.bounds = {-2, 0, 8193, 40};
    Effect& instance = instanceWith(source);
    Frame& output = instance.clip("Output")->frame;
    output.bounds = source.bounds;
    for (int y = 0; y < output.height; ++y) {
        for (int x = 0; x < 2; ++x) {
            // Marks the two columns outside the window. In bytes 0.5 is stored as 128 (127.5
            // rounded up), the value they must still hold after the render.
            output.set(x, y, 0, 0.5);
        }
    }
    ASSERT_EQ(host_.render(instance, 0.0, {0, 0, 8193, 40}), kOfxStatOK);
    EXPECT_TRUE(output.paddingIntact());
    for (int y = 0; y < output.height; ++y) {
        EXPECT_EQ(output.get(0, y, 0), 128.0 / 255.0) << y;
        EXPECT_EQ(output.get(1, y, 0), 128.0 / 255.0) << y;
        // Window column 5 (image column 7): the input dimmed.
        EXPECT_NEAR(output.get(7, y, 0), std::floor(source.get(7, y, 0) * 255.0 * 0.45) / 255.0, 1.5 / 255.0)
            << y;
    }
}

TEST_F(Render, several_instances_render_on_several_host_threads_at_once) {
    constexpr int kInstances = 3;
    std::vector<Effect*> instances;
    std::vector<Frame> sources;
    std::vector<Settings> settings(kInstances);
    for (int i = 0; i < kInstances; ++i) {
        // Every instance differs in phase (0, 0.7, 1.4), strength (0.2, 0.5, 0.8) and direction
        // (0, 1, 2), and the middle one in depth as well. If one render picked up another's
        // picture or parameters, its frame would no longer fit its own model.
        sources.push_back(pattern(i == 1 ? kOfxBitDepthHalf : kOfxBitDepthFloat, 36, 24, 8, 0.7 * i));
        settings[static_cast<std::size_t>(i)].strength = 0.2 + 0.3 * i;
        settings[static_cast<std::size_t>(i)].direction = i % 3;
        instances.push_back(&instanceWith(sources.back()));
        applySettings(*instances.back(), settings[static_cast<std::size_t>(i)]);
    }
    std::vector<OfxStatus> statuses(kInstances, kOfxStatFailed);
    std::vector<std::thread> threads;
    for (int i = 0; i < kInstances; ++i) {
        // The index is captured by value, since the loop moves on while the thread runs. Each
        // thread writes its own element of statuses and uses its own instance, so the test needs
        // no lock.
        threads.emplace_back([&, i] {
            for (int frame = 0; frame < 2; ++frame) {
                const OfxStatus status = host_.render(*instances[static_cast<std::size_t>(i)], frame,
                                                      wholeOf(sources[static_cast<std::size_t>(i)]));
                // Keeps the first status unless a later one is a failure: OK then failed ends as
                // failed, and failed then OK stays failed.
                if (frame == 0 || status != kOfxStatOK) {
                    statuses[static_cast<std::size_t>(i)] = status;
                }
            }
        });
    }
    for (auto& thread : threads) {
        // The statuses, the output frames and the host-wide count of outstanding images are final
        // once all threads have ended, so the checks come after the joins.
        thread.join();
    }
    for (int i = 0; i < kInstances; ++i) {
        const auto index = static_cast<std::size_t>(i);
        EXPECT_EQ(statuses[index], kOfxStatOK) << i;
        const FringeluxUniforms u = uniformsOf(settings[index], 36, 24);
        EXPECT_LE(largestDifference(instances[index]->clip("Output")->frame,
                                    effecttest::modelChromatic(modelInput(sources[index]), u)),
                  2.0 / 255.0)
            << i;
    }
    EXPECT_EQ(host_.imagesOutstanding(), 0U);
}

}  // namespace
