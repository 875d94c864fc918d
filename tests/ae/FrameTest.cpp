// Frames through the real module in the AE test host, on the real device (SwiftShader): the
// pre-render rectangles and request, rendered frames against the CPU model of the pass in the
// three After Effects formats and in Premiere's path, parameter values reaching the uniforms,
// every host-call failure, bottom-up and padded layers, and several frames on several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <algorithm>
#include <cstring>
#include <limits>
#include "FrameTestSupport.h"

#include "AE_EffectSuites.h"
#include "AeTestPlatform.h"
#include "DrawbotHost.h"
#include "GpuTestSupport.h"
#include "PanelServices.h"
#include "WarningOverlay.h"

namespace {

using aehost::HostLayer;
using aehost::RenderJob;
using aetest::expectModelFrame;
using aetest::FrameFixture;
using aetest::UserParams;

// Pre-render needs no pixels: every test asks about small layers of an effect that is set up.
class PreRender : public FrameFixture {
protected:
    // setUpEffect runs before each test body, so a test only has to build its job and call
    // runPreRender.
    void SetUp() override { setUpEffect(); }

    // These 8 x 8 layers only complete the RenderJob. The tests that care about layer size set
    // job.width and job.height themselves, so the size here need not match the rectangles they
    // expect.
    HostLayer input_{PF_PixelFormat_ARGB32, 8, 8};
    HostLayer output_{PF_PixelFormat_ARGB32, 8, 8};
};

// Uses EXPECT rather than ASSERT, so one failure reports every edge that differs and the calling
// test carries on.
void expectRect(const PF_LRect& actual, const PF_LRect& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

// width and height are the layer at full resolution, x and y the downsampling as numerator and
// denominator. The cases fill it by position, so a new field must keep the order.
struct RectCase {
    const char* what;
    A_long width, height;
    PF_RationalScale x, y;
    PF_LRect expected;
};

TEST_F(PreRender, a_checkout_with_a_maximum_rectangle_gives_the_whole_layer_at_the_downsampling) {
    // Each expected edge is the size times the scale, rounded up: 1001 * 1/2 = 500.5 gives 501,
    // where truncation would give 500 and lose the last column. The other cases divide evenly,
    // such as 1920 / 3 = 640.
    const RectCase cases[] = {
        {"1920 x 1080 at 1/2", 1920, 1080, {1, 2}, {1, 2}, {0, 0, 960, 540}},
        {"1920 x 1080 at 1/3", 1920, 1080, {1, 3}, {1, 3}, {0, 0, 640, 360}},
        {"1001 wide at 1/2", 1001, 1080, {1, 2}, {1, 2}, {0, 0, 501, 540}},
        {"full resolution", 64, 32, {1, 1}, {1, 1}, {0, 0, 64, 32}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.what);
        RenderJob job(input_, output_);
        job.width = c.width;
        job.height = c.height;
        job.downsampleX = c.x;
        job.downsampleY = c.y;
        PF_CheckoutResult checkout{};
        // The checkout's rectangles match none of the expected ones, so a result copied from the
        // checkout would fail. All that matters about max_result_rect here is that it is not
        // empty.
        checkout.result_rect = {3, 4, 10, 12};
        checkout.max_result_rect = {0, 0, 7, 9};
        job.checkoutResult = checkout;
        PF_PreRenderOutput out{};
        PF_RenderRequest request{};
        request.rect = {0, 0, c.width, c.height};
        ASSERT_EQ(aehost::runPreRender(host(), job, out, request), PF_Err_NONE);
        expectRect(out.result_rect, c.expected);
        expectRect(out.max_result_rect, c.expected);
    }
}

TEST_F(PreRender, an_empty_maximum_rectangle_passes_the_checkouts_own_rectangles_on) {
    RenderJob job(input_, output_);
    PF_CheckoutResult checkout{};
    checkout.result_rect = {3, 4, 10, 12};
    checkout.max_result_rect = {5, 6, 5, 6};  // right <= left and bottom <= top
    job.checkoutResult = checkout;
    // out.result_rect starts empty and so becomes exactly the checkout's {3, 4, 10, 12}. The
    // maximum starts non-empty below: a plain minimum and maximum of the edges with {5, 6, 5, 6}
    // would wrongly stretch it to {1, 1, 5, 6}.
    PF_PreRenderOutput out{};
    out.max_result_rect = {1, 1, 2, 2};  // a non-empty rectangle grows by an empty one not at all
    ASSERT_EQ(aehost::runPreRender(host(), job, out, PF_RenderRequest{}), PF_Err_NONE);
    expectRect(out.result_rect, {3, 4, 10, 12});
    expectRect(out.max_result_rect, {1, 1, 2, 2});
}

TEST_F(PreRender, asks_for_whole_frames_of_all_channels_with_the_rgb_of_zero_alpha_and_extra_pixels) {
    RenderJob job(input_, output_);
    // Field, channel mask and the zero-alpha setting all start at values other than the ones
    // expected, so each must have been overwritten. The rectangle and reserved[2] must come
    // through unchanged, which shows the request is a modified copy of the host's and not a fresh
    // one.
    PF_RenderRequest request{};
    request.rect = {2, 3, 40, 50};
    request.field = PF_Field_UPPER;
    request.channel_mask = PF_ChannelMask_RED;
    request.preserve_rgb_of_zero_alpha = 0;
    request.reserved[2] = 77;
    PF_PreRenderOutput out{};
    ASSERT_EQ(aehost::runPreRender(host(), job, out, request), PF_Err_NONE);
    // An assertion, because requests[0] is undefined on an empty vector. It also holds pre-render
    // to a single checkout.
    ASSERT_EQ(job.requests.size(), 1U);
    const PF_RenderRequest& asked = job.requests[0];
    EXPECT_EQ(asked.rect.left, 2);
    EXPECT_EQ(asked.rect.bottom, 50);
    EXPECT_EQ(asked.field, PF_Field_FRAME);
    EXPECT_EQ(asked.channel_mask, PF_ChannelMask_ARGB);
    EXPECT_EQ(asked.preserve_rgb_of_zero_alpha, 1);
    EXPECT_EQ(asked.reserved[2], 77);
    // Masked to the one flag, so other output flags may be set without failing the test.
    EXPECT_EQ(out.flags & PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS, PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS);
}

TEST_F(PreRender, a_failed_checkout_is_returned_after_the_rectangles_and_flag_are_set) {
    for (const PF_Err failure : {PF_Err_BAD_CALLBACK_PARAM, PF_Interrupt_CANCEL}) {
        RenderJob job(input_, output_);
        job.fail["checkout_layer"] = failure;
        PF_PreRenderOutput out{};
        // A non-empty starting rectangle lets the check on its right edge tell "left alone" from
        // "reset to zero".
        out.result_rect = {0, 0, 5, 5};
        EXPECT_EQ(aehost::runPreRender(host(), job, out, PF_RenderRequest{}), failure);
        EXPECT_EQ(out.flags & PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS,
                  PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS);
        EXPECT_EQ(out.result_rect.right, 5);  // grown by nothing: the checkout gave no rectangle
    }
    // 516 is logged by name; 517 passes silently.
    EXPECT_EQ(aetest::errorLines(), std::vector<std::string>{"Error: PF_Err_BAD_CALLBACK_PARAM (516)"});
}

// Unlike PreRender it has no SetUp: each test calls setUpEffect itself, because some need the
// Premiere host instead of the default one.
class Frames : public FrameFixture {};

TEST_F(Frames, render_in_the_three_after_effects_formats_with_the_hosts_parameter_values) {
    setUpEffect();
    // Every value differs from the registered default (16, 40, 100, 4, Inward, Mirror Repeat), so
    // a parameter that never reached the uniforms would show up as a difference from the model.
    // Strength 250 must arrive as 2.5 and Separation 50 as 0.5.
    UserParams params;
    params.samples = 12;
    params.strength = 250.0;   // fixed 16.16, divided by 100
    params.separation = 50.0;  // fixed 16.16, divided by 100
    params.power = 2.5;        // float
    params.direction = 1;      // popup "Both": 0-based 0
    params.edgeMode = 4;       // popup "Repeat": 0-based 3
    for (const PF_PixelFormat format :
         {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        SCOPED_TRACE(format);
        expectModelFrame(host(), format, params, false);
    }
}

TEST_F(Frames, the_defaults_the_effect_registered_reach_the_pass_when_the_host_sets_nothing) {
    setUpEffect();
    const effecttest::Frame frame = effecttest::smoothFrame(21, 13);
    HostLayer input(PF_PixelFormat_ARGB128, frame.width, frame.height);
    HostLayer output(PF_PixelFormat_ARGB128, frame.width, frame.height);
    aetest::fill(input, frame);
    // No values are applied to the job, so what the pass sees has to come from the parameters the
    // effect registered at set-up.
    RenderJob job(input, output);
    ASSERT_EQ(aehost::runSmartRender(host(), job).render, PF_Err_NONE);
    // The defaults are stated a second time in UserParams, independent of the module; changing a
    // registered default means changing them there as well.
    const UserParams defaults;  // Samples 16, Strength 40, Separation 100, Power 4, Inward, Mirror Repeat
    const effecttest::Frame uploaded = aetest::uploadedAs(frame, PF_PixelFormat_ARGB128);
    const effecttest::Frame model =
        effecttest::modelChromatic(uploaded, defaults.uniforms(frame.width, frame.height));
    // The tolerance is worked out from the uploaded frame and the format, so a comparison has to
    // pass the same pair the model was given.
    EXPECT_LE(effecttest::largestDifference(aetest::toFrame(output), model).value,
              aetest::modelTolerance(uploaded, PF_PixelFormat_ARGB128));
}

TEST_F(Frames, premiere_renders_through_the_plain_command_in_the_format_its_suite_reports) {
    setUpEffect(aehost::App::Premiere);
    UserParams params;
    params.strength = 180.0;
    params.direction = 3;
    params.edgeMode = 1;
    expectModelFrame(host(), PF_PixelFormat_ARGB32, params, true);
}

TEST_F(Frames, after_effects_renders_the_plain_command_too) {
    setUpEffect();
    // Strength is the only value changed here. The point is the 16-bit format through the plain
    // command, which the Premiere test covers only in 8 bits.
    UserParams params;
    params.strength = 120.0;
    expectModelFrame(host(), PF_PixelFormat_ARGB64, params, true);
}

TEST_F(Frames, bottom_up_and_padded_layers_render_like_top_down_ones_inside_their_memory) {
    setUpEffect();
    UserParams params;
    params.strength = 200.0;
    params.edgeMode = 1;
    for (const PF_PixelFormat format : {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB128}) {
        SCOPED_TRACE(format);
        // The last two arguments are the padding bytes per row and whether the rows run bottom-up.
        // The three calls cover bottom-up alone, bottom-up with padding, and padding alone, so a
        // stride taken as width times pixel size fails in at least one of them.
        expectModelFrame(host(), format, params, false, 0, true);
        expectModelFrame(host(), format, params, false, 40, true);
        // Padding that keeps each row aligned for its channel type (an 8-bit row may end anywhere).
        expectModelFrame(host(), format, params, false, format == PF_PixelFormat_ARGB32 ? 3 : 20, false);
    }
}

TEST_F(Frames, a_failed_parameter_checkout_leaves_its_value_zero_and_the_frame_still_renders) {
    setUpEffect();
    const effecttest::Frame frame = effecttest::smoothFrame(19, 11);
    HostLayer input(PF_PixelFormat_ARGB128, frame.width, frame.height);
    HostLayer output(PF_PixelFormat_ARGB128, frame.width, frame.height);
    aetest::fill(input, frame);
    RenderJob job(input, output);
    UserParams params;
    // Far from zero and from the default of 40, so neither the host's value (3.0 once divided by
    // 100) nor the default can pass for the zero expected below.
    params.strength = 300.0;
    params.applyTo(job);
    job.fail["checkout_param:4"] = PF_Err_OUT_OF_MEMORY;  // Strength
    ASSERT_EQ(aehost::runSmartRender(host(), job).render, PF_Err_NONE);

    // Only strength is changed in the expected uniforms: one failed checkout must not disturb the
    // other parameters.
    FringeluxUniforms u = params.uniforms(frame.width, frame.height);
    u.strength = 0.0f;
    const effecttest::Frame uploaded = aetest::uploadedAs(frame, PF_PixelFormat_ARGB128);
    EXPECT_LE(
        effecttest::largestDifference(aetest::toFrame(output), effecttest::modelChromatic(uploaded, u)).value,
        aetest::modelTolerance(uploaded, PF_PixelFormat_ARGB128));
    // Parameters that were checked out must be checked in again even when one checkout among them
    // failed.
    EXPECT_EQ(job.outstandingParams(), 0);
}

// ---- Values out of range ----------------------------------------------------------------------
// A host value beyond a parameter's declared range renders exactly as the bound it is held to, a
// NaN as the parameter's default; so no value makes a frame cost more than the largest declared
// setting (Samples 10^6 used to be the shader's loop count).
struct HeldCase {
    const char* what;
    aetest::ParamIndex index;
    double value;  // host units: sliders as shown, popups by their 1-based choice
    double held;   // the in-range value it must render as
};

// The user's values with the one parameter set to `value`.
UserParams withValue(aetest::ParamIndex index, double value) {
    // Starts from the defaults, matching a job in which only this one parameter is set.
    UserParams params;
    switch (index) {
        case aetest::kSamples:
            // The cast is defined only for values that fit an int, so this must be given the held
            // value (1 to 64 for Samples) and never a raw case value such as 3e9.
            params.samples = static_cast<int>(value);
            break;
        case aetest::kStrength:
            params.strength = value;
            break;
        case aetest::kSeparation:
            params.separation = value;
            break;
        case aetest::kPower:
            params.power = value;
            break;
        case aetest::kDirection:
            params.direction = static_cast<int>(value);
            break;
        // Stands for kEdgeMode. An index added to ParamIndex would also land here and change the
        // edge mode, so it needs its own case.
        default:
            params.edgeMode = static_cast<int>(value);
            break;
    }
    return params;
}

TEST_F(Frames, out_of_range_and_non_finite_values_render_as_the_values_they_are_held_to) {
    setUpEffect();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Most rows pair a value outside the range with its nearer bound, so Samples 65 renders as 64
    // and Direction choice 4 as 3. NaN has no nearer bound and takes the Power default of 4, which
    // differs from both bounds, 1 and 8. Strength 10^6 does not fit a signed 16.16 number, which
    // ends just below 32768, yet must still come out as 500.
    const HeldCase cases[] = {
        {"samples 10^6", aetest::kSamples, 1e6, 64},
        {"samples 65", aetest::kSamples, 65, 64},
        {"samples beyond 32 bits", aetest::kSamples, 3e9, 64},
        {"samples 0", aetest::kSamples, 0, 1},
        {"samples -5", aetest::kSamples, -5, 1},
        {"samples below 32 bits", aetest::kSamples, -3e9, 1},
        {"strength at the 16.16 limit", aetest::kStrength, 1e6, 500},
        {"strength 501", aetest::kStrength, 501, 500},
        {"strength -20", aetest::kStrength, -20, 0},
        {"separation 250", aetest::kSeparation, 250, 100},
        {"separation -1", aetest::kSeparation, -1, 0},
        {"power 10^300", aetest::kPower, 1e300, 8},
        {"power +inf", aetest::kPower, kInf, 8},
        {"power -inf", aetest::kPower, -kInf, 1},
        {"power NaN", aetest::kPower, std::numeric_limits<double>::quiet_NaN(), 4},
        {"power 0.5", aetest::kPower, 0.5, 1},
        {"power 100", aetest::kPower, 100, 8},
        {"direction choice 0", aetest::kDirection, 0, 1},
        {"direction choice 4", aetest::kDirection, 4, 3},
        {"direction choice -7", aetest::kDirection, -7, 1},
        {"direction choice 10^6", aetest::kDirection, 1e6, 3},
        {"edge mode choice 0", aetest::kEdgeMode, 0, 1},
        {"edge mode choice 5", aetest::kEdgeMode, 5, 4},
        {"edge mode choice 1000", aetest::kEdgeMode, 1000, 4},
    };
    const effecttest::Frame frame = effecttest::smoothFrame(16, 10);
    const effecttest::Frame uploaded = aetest::uploadedAs(frame, PF_PixelFormat_ARGB128);
    // Sets the raw host value straight into the job instead of going through UserParams, whose int
    // fields could not carry 3e9. The other parameters keep their registered defaults.
    auto render = [&](aetest::ParamIndex index, double value) {
        HostLayer input(PF_PixelFormat_ARGB128, frame.width, frame.height, 8);
        HostLayer output(PF_PixelFormat_ARGB128, frame.width, frame.height, 8);
        aetest::fill(input, frame);
        RenderJob job(input, output);
        job.params[index] = value;
        // EXPECT is required here: gtest's ASSERT macros return without a value, which does not
        // compile in a lambda that returns a frame.
        EXPECT_EQ(aehost::runSmartRender(host(), job).render, PF_Err_NONE);
        EXPECT_TRUE(output.guardsIntact());
        EXPECT_TRUE(output.paddingIntact());
        return aetest::toFrame(output);
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        const effecttest::Frame out = render(c.index, c.value);
        // Both frames come from the same pass on the same input, so equal uniforms must give
        // identical pixels and no tolerance is allowed. The model comparison below needs one,
        // since it sets the CPU against the device.
        EXPECT_EQ(effecttest::largestDifference(out, render(c.index, c.held)).value, 0.0);
        // Rendered by the pass with the held value, not a fallback frame.
        const effecttest::Frame model = effecttest::modelChromatic(
            uploaded, withValue(c.index, c.held).uniforms(frame.width, frame.height));
        EXPECT_LE(effecttest::largestDifference(out, model).value,
                  aetest::modelTolerance(uploaded, PF_PixelFormat_ARGB128));
    }
}

TEST_F(Frames, four_host_threads_render_different_frames_with_different_parameters_at_once) {
    setUpEffect();
    constexpr int kThreads = 4;
    // Everything one thread touches. The job is declared after the layers it was built on, so it
    // is destroyed before them.
    struct Render {
        effecttest::Frame frame;
        UserParams params;
        std::unique_ptr<HostLayer> input, output;
        std::unique_ptr<RenderJob> job;
        aehost::SmartResult result;
    };
    // Sized once and never grown, because the threads hold references to its elements and a
    // reallocation would leave those dangling.
    std::vector<Render> renders(kThreads);
    // No two renders agree in size or strength: 23 x 15 at 60, 26 x 16 at 130, 29 x 17 at 200 and
    // 32 x 18 at 270. A uniform or texture shared between threads by mistake would therefore show
    // in the result.
    for (int i = 0; i < kThreads; ++i) {
        Render& r = renders[static_cast<std::size_t>(i)];
        r.frame = effecttest::smoothFrame(23 + i * 3, 15 + i);
        r.params.strength = 60.0 + 70.0 * i;
        r.params.direction = 1 + i % 3;
        r.params.edgeMode = 1 + i;
        r.input = std::make_unique<HostLayer>(PF_PixelFormat_ARGB128, r.frame.width, r.frame.height, 8);
        r.output = std::make_unique<HostLayer>(PF_PixelFormat_ARGB128, r.frame.width, r.frame.height, 8);
        aetest::fill(*r.input, r.frame);
        r.job = std::make_unique<RenderJob>(*r.input, *r.output);
        r.params.applyTo(*r.job);
    }
    std::vector<std::thread> threads;
    for (Render& r : renders) {
        // The capture refers to the vector element, not to the loop variable, so it stays valid
        // after the iteration ends. Each thread writes only its own result, which needs no lock.
        threads.emplace_back([&] { r.result = aehost::runSmartRender(host(), *r.job); });
    }
    // All threads are joined before any result or output layer is read; the joins are what make
    // those reads free of data races.
    for (std::thread& t : threads) {
        t.join();
    }
    for (const Render& r : renders) {
        EXPECT_EQ(r.result.render, PF_Err_NONE);
        const effecttest::Frame uploaded = aetest::uploadedAs(r.frame, PF_PixelFormat_ARGB128);
        const effecttest::Frame model =
            effecttest::modelChromatic(uploaded, r.params.uniforms(r.frame.width, r.frame.height));
        EXPECT_LE(effecttest::largestDifference(aetest::toFrame(*r.output), model).value,
                  aetest::modelTolerance(uploaded, PF_PixelFormat_ARGB128));
        EXPECT_EQ(r.job->outstandingLayers(), 0);
    }
}

// ---- Host-call failures ----------------------------------------------------------------------
struct FailureCase {
    const char* call;
    PF_Err error;
    bool plainRender;
    bool rendered;  // the call's result is not checked: the frame still renders
    // The exact error line the case adds to the log, or nullptr when it must add none.
    const char* logged;
};

TEST_F(Frames, each_failed_host_call_is_returned_logged_by_the_rule_and_skips_the_frame) {
    setUpEffect();
    // PF_Interrupt_CANCEL is returned like an error but not logged. The check-in case stands
    // apart: by then the frame is drawn, so the error is returned and logged while the output
    // stays written.
    const FailureCase cases[] = {
        {"checkout_layer_pixels", PF_Err_OUT_OF_MEMORY, false, false, "Error: PF_Err_OUT_OF_MEMORY (4)"},
        {"checkout_layer_pixels", PF_Interrupt_CANCEL, false, false, nullptr},
        {"checkout_output", PF_Err_BAD_CALLBACK_PARAM, false, false,
         "Error: PF_Err_BAD_CALLBACK_PARAM (516)"},
        {"checkout_output", PF_Interrupt_CANCEL, false, false, nullptr},
        {"PF_GetPixelFormat", PF_Err_INVALID_INDEX, false, false, "Error: PF_Err_INVALID_INDEX (513)"},
        {"PF_GetPixelFormat", PF_Interrupt_CANCEL, true, false, nullptr},
        {"PF_GetPixelFormat", PF_Err_INTERNAL_STRUCT_DAMAGED, true, false,
         "Error: PF_Err_INTERNAL_STRUCT_DAMAGED (512)"},
        {"checkin_layer_pixels", PF_Err_INVALID_CALLBACK, false, true,
         "Error: PF_Err_INVALID_CALLBACK (515)"},
    };
    // The log is not cleared between cases, so the expected count accumulates: the eight cases end
    // at five lines.
    std::size_t expectedLines = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error) +
                     (c.plainRender ? " (render)" : ""));
        HostLayer input(PF_PixelFormat_ARGB32, 9, 7);
        HostLayer output(PF_PixelFormat_ARGB32, 9, 7);
        // Input and output start with different colours, so a rendered or copied pixel cannot
        // equal the one remembered in before.
        input.fillRgba({0.2f, 0.4f, 0.6f, 1.0f});
        output.fillRgba({0.9f, 0.1f, 0.3f, 0.5f});
        const auto before = output.rgba(4, 3);
        RenderJob job(input, output);
        job.fail[c.call] = c.error;
        const PF_Err result =
            c.plainRender ? aehost::runRender(host(), job) : aehost::runSmartRenderOnly(host(), job);
        EXPECT_EQ(result, c.error);
        const auto calls = job.callsSnapshot();
        // A recorded checkout of parameter 3 serves as the sign that rendering got as far as
        // reading its parameters.
        const bool readParams = std::find(calls.begin(), calls.end(), "checkout_param:3") != calls.end();
        EXPECT_EQ(readParams, c.rendered) << "RenderUnified ran";
        const auto pixel = output.rgba(4, 3);
        EXPECT_EQ(pixel != before, c.rendered) << "the output was written";
        // Every checked-out input was handed back (the host refusing the check-in keeps it).
        EXPECT_EQ(job.outstandingLayers(), std::string(c.call) == "checkin_layer_pixels" ? 1 : 0);
        // On the smart path check-in happens exactly once in every case, even when checking out
        // the layer's pixels was what failed. The plain command is left out of this count.
        if (!c.plainRender) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "checkin_layer_pixels"), 1);
        }
        expectedLines += c.logged != nullptr ? 1 : 0;
        const auto lines = aetest::errorLines();
        // Stops here on a mismatch, so lines.back() is never called on an empty list. The equality
        // also proves that a cancelled call added nothing.
        ASSERT_EQ(lines.size(), expectedLines);
        if (c.logged != nullptr) {
            EXPECT_EQ(lines.back(), c.logged);
        }
    }
}

TEST_F(Frames, an_exception_or_a_missing_world_suite_still_hands_the_input_back) {
    setUpEffect();
    struct Case {
        const char* what;
        PF_Err result;
    };
    // The result code also selects which failure the loop sets up. The missing suite comes last
    // because it stays withheld until after the loop and would otherwise affect the exception
    // case.
    const Case cases[] = {{"checkout_output throws", PF_Err_BAD_CALLBACK_PARAM},
                          {"no World Suite", A_Err_MISSING_SUITE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostLayer input(PF_PixelFormat_ARGB32, 9, 7);
        HostLayer output(PF_PixelFormat_ARGB32, 9, 7);
        RenderJob job(input, output);
        if (c.result == A_Err_MISSING_SUITE) {
            host().suites().withhold(kPFWorldSuite);
        } else {
            // The integer thrown is itself the error code, and the render call must turn it into
            // its return value.
            host().throwFrom("checkout_output", aehost::ThrowKind::Integer, c.result);
        }
        PF_OutData out{};
        EXPECT_EQ(aehost::runSmartRenderOnly(host(), job, &out), c.result);
        EXPECT_EQ(job.outstandingLayers(), 0);
        if (c.result == A_Err_MISSING_SUITE) {
            EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
            EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
        }
    }
    host().suites().serve(kPFWorldSuite);
}

TEST_F(Frames, premieres_pixel_format_result_is_not_checked) {
    setUpEffect(aehost::App::Premiere);
    HostLayer input(PF_PixelFormat_ARGB32, 9, 7);
    HostLayer output(PF_PixelFormat_ARGB32, 9, 7);
    input.fillRgba({0.2f, 0.4f, 0.6f, 1.0f});
    RenderJob job(input, output);
    // Premiere's suite call is recorded without the PF_ prefix that the After Effects cases use,
    // so the two failures are injected under different names.
    job.fail["GetPixelFormat"] = PF_Err_BAD_CALLBACK_PARAM;
    EXPECT_EQ(aehost::runRender(host(), job), PF_Err_NONE);
    const auto calls = job.callsSnapshot();
    // Proves the failing call was really made; without this the test would also pass if the format
    // were never asked for.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GetPixelFormat"), calls.end());
    // The format stays "invalid": the frame renders as 8-bit but its fallback (if any) copies nothing.
    EXPECT_TRUE(aetest::errorLines().empty());
}

TEST_F(Frames, a_frame_beyond_the_devices_texture_limit_shows_the_plate_with_the_real_limit) {
    setUpEffect();
    // 8193 is one more than the 8192 limit in the plate's text, while the height of 100 is well
    // inside it, so the width alone triggers the fallback.
    HostLayer input(PF_PixelFormat_ARGB32, 8193, 100);
    HostLayer output(PF_PixelFormat_ARGB32, 8193, 100);
    input.fillRgba({1.0f, 1.0f, 1.0f, 1.0f});
    RenderJob job(input, output);
    ASSERT_EQ(aehost::runSmartRender(host(), job).render, PF_Err_NONE);

    // The expected frame: the input copied, then the overlay with the three lines.
    HostLayer expected(PF_PixelFormat_ARGB32, 8193, 100);
    expected.fillRgba({1.0f, 1.0f, 1.0f, 1.0f});
    // Drawn with the same overlay function the effect uses, so this test pins the three lines of
    // text and the copied input beneath them, not the shapes of the letters.
    fringelux::applyWarningOverlay(&expected.world(), PF_PixelFormat_ARGB32,
                                   {"FRAME SIZE NOT SUPPORTED", "8193X100 > MAX 8192", "REDUCE FRAME SIZE"});
    for (int y = 0; y < 100; ++y) {
        // Compares 8193 * 4 = 32772 bytes, the pixels of one row, and so ignores whatever lies
        // between rows. The assertion stops at the first differing row instead of reporting up to
        // 100.
        ASSERT_EQ(std::memcmp(output.pixelAt(0, y), expected.pixelAt(0, y), 8193 * 4), 0) << "row " << y;
    }
    // levelOf gives an empty string when the message is absent, so this checks both that the line
    // was logged and its level.
    EXPECT_EQ(aetest::levelOf("[Fringelux] Render fallback: dimmed passthrough frame with warning plate"),
              "warn");
}

}  // namespace

namespace {

class PanelThroughModule : public aetest::FrameFixture {};

TEST_F(PanelThroughModule, draws_the_real_about_image_and_the_started_gpu_and_gives_everything_back) {
    setUpEffect();
    {
        // The inner block ends the Drawbot host's life before global set-down is sent.
        aehost::DrawbotHost drawbot(250, 110);
        aehost::PanelEvent event({0, 0, 250, 110});
        ASSERT_EQ(event.send(host()), PF_Err_NONE);
        EXPECT_EQ(event.extra.evt_out_flags, PF_EO_HANDLED_EVENT);
        const auto images = drawbot.callsNamed("NewImageFromBuffer");
        ASSERT_EQ(images.size(), 1U);
        // The numbers are width, height, bytes per row and pixel layout. The last two depend on
        // the platform: 250 * 3 = 750 bytes per row for 24-bit pixels, 250 * 4 = 1000 for 32-bit
        // ones.
        const aetest::AboutImageLayout expected = aetest::aboutImageLayout();
        EXPECT_EQ(images[0].numbers,
                  (std::vector<float>{250, 70, static_cast<float>(250 * expected.bytesPerPixel),
                                      static_cast<float>(expected.layout)}));
        const auto texts = drawbot.callsNamed("DrawString");
        // At least two, because only the first two strings are pinned and more may follow. It must
        // be an assertion, since both are indexed next.
        ASSERT_GE(texts.size(), 2U);
        EXPECT_EQ(texts[0].text, "GPU:");
        // This name can only come from a GPU engine that has started, and it ties the test to the
        // SwiftShader device.
        EXPECT_EQ(texts[1].text, "SwiftShader Device (Subzero) [Vulkan]");
        EXPECT_EQ(drawbot.createdTotal(), drawbot.releasedTotal());
        EXPECT_EQ(drawbot.liveObjects(), 0);
    }
    // Set-down has to come before the report is read, as the module may hold on to host resources
    // until then.
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_TRUE(host().report().empty());
}

}  // namespace
