// The fallback frame of RenderUnified, with the adapter's units in this process so that the test
// holds the engine: never started, beyond its texture limit, beyond its read-back limit, an input
// placed at a negative origin, bottom-up layers and an unknown pixel format. Each expected frame is
// the input copied where it overlaps the output and then overlaid with the plate lines.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "AeHost.h"
#include "AeTestSupport.h"
#include "FrameServices.h"
#include "HostLayer.h"
#include "Logger.h"
#include "RenderUnified.h"
#include "WarningOverlay.h"
#include "engine.h"

namespace {

using aehost::HostLayer;
using aehost::RenderJob;

// The middle line carries no sizes here; the tests with a lowered limit expect something like
// "100X40 > MAX 64" in its place.
const std::vector<std::string> kNotStarted{"FRAME SIZE NOT SUPPORTED", "REDUCE FRAME SIZE",
                                           "REDUCE FRAME SIZE"};

// Calls RenderUnified directly, without the module's commands. Tests on this base expect an engine
// that was not started, while the derived fixture starts the shared engine and does not stop it,
// so within one process its tests have to come after these.
class FallbackFrame : public ::testing::Test {
protected:
    void SetUp() override {
        logger::set_log_base("com.qov.fringelux_AE");
        logger::set_folder("Quorvane");
    }

    // A small recognisable picture: every pixel its own colour.
    static void paint(HostLayer& layer) {
        // Red grows with the column and green with the row, so a pixel copied to the wrong place
        // differs in its bytes. In a 120 x 60 layer, pixel (60, 15) gets red 0.5 and green 0.25.
        for (int y = 0; y < layer.height(); ++y) {
            for (int x = 0; x < layer.width(); ++x) {
                layer.setRgba(x, y,
                              {static_cast<float>(x) / static_cast<float>(layer.width()),
                               static_cast<float>(y) / static_cast<float>(layer.height()), 0.5f, 1.0f});
            }
        }
    }

    PF_Err render(HostLayer& input, HostLayer& output) {
        RenderJob job(input, output);
        PF_InData in = aehost::renderInData(host_, job);
        return RenderUnified(&in, &host_.outData(), &input.world(), &output.world(), output.format());
    }

    // The input copied at its origin into a cleared frame of the output's size, then overlaid.
    static void expectFallback(const HostLayer& input, const HostLayer& output,
                               const std::vector<std::string>& lines) {
        // The new layer stands for the cleared frame: positions the input does not reach keep what
        // they were constructed with. It is top-down and without extra padding whatever the output
        // looks like, so the two are compared through pixelAt.
        HostLayer expected(output.format(), output.width(), output.height());
        for (int y = 0; y < input.height(); ++y) {
            for (int x = 0; x < input.width(); ++x) {
                // With the origin at (-10, 5), input pixel (10, 0) lands on (0, 5), while (9, 0)
                // would land on column -1 and is dropped by the check below.
                const int ox = x + input.world().origin_x;
                const int oy = y + input.world().origin_y;
                if (ox >= 0 && oy >= 0 && ox < output.width() && oy < output.height()) {
                    // Raw bytes are copied, so nothing is rounded on the way through floats. This
                    // needs input and output in the same format, as the tests here create them.
                    std::memcpy(expected.pixelAt(ox, oy), input.pixelAt(x, y),
                                HostLayer::bytesPerPixel(output.format()));
                }
            }
        }
        // The overlay has to come after the copy because it dims what is already in the frame. It
        // is the library's own function, so the comparison covers placement, clearing and wording,
        // but is no independent model of how the plate is drawn.
        fringelux::applyWarningOverlay(&expected.world(), output.format(), lines);
        const std::size_t rowBytes =
            static_cast<std::size_t>(output.width()) * HostLayer::bytesPerPixel(output.format());
        // Compared row by row over the pixels alone, since padding and row direction may differ
        // between the two layers.
        for (int y = 0; y < output.height(); ++y) {
            ASSERT_EQ(std::memcmp(output.pixelAt(0, y), expected.pixelAt(0, y), rowBytes), 0) << "row " << y;
        }
        // The output's row padding is part of the cleared rowbytes x height bytes; nothing beyond.
        EXPECT_TRUE(output.guardsIntact());
        // The input is only read by a render, so its padding has to survive as well.
        EXPECT_TRUE(input.guardsIntact());
        EXPECT_TRUE(input.paddingIntact());
    }

    // Every pixel still holds `colour` (as the layer's format stores it).
    static void expectUntouched(const HostLayer& layer, const std::array<float, 4>& colour) {
        // The comparison is exact, so `colour` must be a value read back from the layer after
        // filling. In 8 bits 0.25 would be 63.75 of 255, which cannot be stored, and the float
        // given to fillRgba would not match.
        for (int y = 0; y < layer.height(); ++y) {
            for (int x = 0; x < layer.width(); ++x) {
                ASSERT_EQ(layer.rgba(x, y), colour) << x << "," << y;
            }
        }
        EXPECT_TRUE(layer.guardsIntact());
    }

    aehost::Host host_{aehost::App::AfterEffects};
};

TEST_F(FallbackFrame, an_engine_that_never_started_dims_the_input_under_the_plate_in_every_format) {
    for (const PF_PixelFormat format :
         {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        SCOPED_TRACE(format);
        // The paddings differ, 8 against 24, so a copy that used one row pitch for both layers
        // would slant the picture.
        HostLayer input(format, 120, 60, 8);
        HostLayer output(format, 120, 60, 24);
        paint(input);
        output.fillRgba({1, 0, 1, 1});
        EXPECT_EQ(render(input, output), PF_Err_NONE);
        expectFallback(input, output, kNotStarted);
    }
    EXPECT_EQ(aetest::levelOf("[Fringelux] Render fallback: dimmed passthrough frame with warning plate"),
              "warn");
}

TEST_F(FallbackFrame, an_input_at_origin_minus_10_5_lands_shifted_and_the_rest_is_cleared_before_dimming) {
    HostLayer input(PF_PixelFormat_ARGB32, 90, 40);
    HostLayer output(PF_PixelFormat_ARGB32, 90, 40);
    paint(input);
    input.setOrigin(-10, 5);
    // White makes leftovers visible. The shifted input covers columns 0 to 79 and rows 5 to 39;
    // columns 80 to 89 and rows 0 to 4 get no input and must have been cleared.
    output.fillRgba({1, 1, 1, 1});
    EXPECT_EQ(render(input, output), PF_Err_NONE);
    expectFallback(input, output, kNotStarted);
}

TEST_F(FallbackFrame, bottom_up_layers_get_the_same_fallback_inside_their_memory) {
    HostLayer input(PF_PixelFormat_ARGB64, 70, 30, 16, true);
    // Both layers are bottom-up but only the input is padded, so the row steps differ in size as
    // well.
    HostLayer output(PF_PixelFormat_ARGB64, 70, 30, 0, true);
    paint(input);
    EXPECT_EQ(render(input, output), PF_Err_NONE);
    expectFallback(input, output, kNotStarted);
}

TEST_F(FallbackFrame, an_unknown_pixel_format_is_left_untouched) {
    HostLayer input(PF_PixelFormat_BGRA32, 30, 20);
    HostLayer output(PF_PixelFormat_BGRA32, 30, 20);
    paint(input);
    output.fillRgba({0.25f, 0.5f, 0.75f, 1.0f});
    const auto before = output.rgba(3, 4);
    EXPECT_EQ(render(input, output), PF_Err_NONE);
    expectUntouched(output, before);
    // The warning is logged even though no plate could be drawn in this format.
    EXPECT_EQ(aetest::levelOf("[Fringelux] Render fallback: dimmed passthrough frame with warning plate"),
              "warn");
}

TEST_F(FallbackFrame, rows_shorter_than_their_pixels_are_refused_and_never_written) {
    HostLayer input(PF_PixelFormat_ARGB32, 30, 20);
    HostLayer output(PF_PixelFormat_ARGB32, 30, 20);
    paint(input);
    output.fillRgba({0.25f, 0.5f, 0.75f, 1.0f});
    const auto before = output.rgba(29, 19);
    // The rows claim 112 bytes where 30 pixels need 120.
    output.world().rowbytes = 30 * 4 - 8;  // a host that describes its rows wrongly
    EXPECT_EQ(render(input, output), PF_Err_NONE);
    // The true row size is put back before the pixels are read for the check.
    output.world().rowbytes = 30 * 4;
    expectUntouched(output, before);
}

class StartedEngineFallback : public FallbackFrame {
protected:
    void SetUp() override {
        FallbackFrame::SetUp();
        qv::gpu::Engine::GetInstance().initialize();
    }
    // The engine outlives the test, so its render warning is cleared here and cannot carry over
    // into the next one.
    void TearDown() override { qv::gpu::Engine::GetInstance().clearRenderWarning(); }
};

TEST_F(StartedEngineFallback, a_frame_beyond_the_texture_limit_names_its_size_and_the_limit) {
    qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
    // The limit is changed on the shared engine and has to be restored. The render between is
    // checked with EXPECT, not ASSERT, so a failure does not leave the test before that happens.
    const std::uint32_t realLimit = engine.deviceLimits.maxTextureDimension2D;
    engine.deviceLimits.maxTextureDimension2D = 64;  // a smaller device, so the frame stays small
    // Only the width breaks the limit: 100 is above 64, 40 is not.
    HostLayer input(PF_PixelFormat_ARGB128, 100, 40);
    HostLayer output(PF_PixelFormat_ARGB128, 100, 40);
    paint(input);
    EXPECT_EQ(render(input, output), PF_Err_NONE);
    engine.deviceLimits.maxTextureDimension2D = realLimit;
    expectFallback(input, output, {"FRAME SIZE NOT SUPPORTED", "100X40 > MAX 64", "REDUCE FRAME SIZE"});
}

TEST_F(StartedEngineFallback, a_readback_beyond_the_buffer_limit_says_so) {
    qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
    const std::uint64_t realLimit = engine.deviceLimits.maxBufferSize;
    // A row of 40 pixels is 160 bytes, padded to 256 for the copy, so 20 rows take 5120 bytes and
    // exceed 4096.
    engine.deviceLimits.maxBufferSize = 4096;  // 40 x 20 needs 256 x 20 bytes
    HostLayer input(PF_PixelFormat_ARGB32, 40, 20);
    HostLayer output(PF_PixelFormat_ARGB32, 40, 20);
    paint(input);
    EXPECT_EQ(render(input, output), PF_Err_NONE);
    engine.deviceLimits.maxBufferSize = realLimit;
    // Although the buffer size was exceeded, the second line names the texture limit, which this
    // test leaves alone.
    expectFallback(
        input, output,
        {"READBACK TOO LARGE", "40X20 > MAX " + std::to_string(engine.deviceLimits.maxTextureDimension2D),
         "REDUCE FRAME SIZE"});
}

TEST_F(StartedEngineFallback, a_frame_that_fits_is_rendered_and_not_dimmed) {
    HostLayer input(PF_PixelFormat_ARGB32, 24, 16);
    HostLayer output(PF_PixelFormat_ARGB32, 24, 16);
    input.fillRgba({0.5f, 0.5f, 0.5f, 1.0f});
    EXPECT_EQ(render(input, output), PF_Err_NONE);
    // levelOf gives an empty text when the line was not logged, which is how a render without
    // fallback is recognised.
    EXPECT_TRUE(
        aetest::levelOf("[Fringelux] Render fallback: dimmed passthrough frame with warning plate").empty());
}

}  // namespace
