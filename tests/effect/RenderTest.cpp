// The frame render function: limits, failures, the render warning and the offset path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GpuTestSupport.h"
#include "ParamDefaults.h"
#include "PixelFormat.h"
#include "Render.h"
#include "engine.h"

namespace effecttest {
namespace {

using fringelux::Render;
using fringelux::SimpleWorld;

// Fixture for the tests that need a running engine. The engine is one shared instance, so its
// limits, render warning and idle frame resources outlive a single test; the fixture resets the
// first two.
class RenderTest : public GpuTest {
protected:
    // Tests lower the device limits; they get them back afterwards.
    void SetUp() override {
        // The base set-up comes first, so that the copy taken next holds the limits it leaves in
        // the engine.
        GpuTest::SetUp();
        savedLimits_ = engine().deviceLimits;
    }
    // GoogleTest also runs this after a failed ASSERT has left the test body early, so a lowered
    // limit or a planted warning does not reach the next test.
    void TearDown() override {
        engine().deviceLimits = savedLimits_;
        engine().clearRenderWarning();
    }

    qv::gpu::Engine& engine() { return qv::gpu::Engine::GetInstance(); }

    // Renders a w x h float frame with the defaults into an output of the same size.
    int renderSize(int w, int h, FringeluxUniforms* u = nullptr) {
        // The pixel storage is at least 1x1, while the worlds below get the raw w and h. That lets
        // a test declare a size no image can have: renderSize(-5, 4) allocates 1x4 pixels and
        // tells Render -5x4.
        HostImage input =
            HostImage::from(smoothFrame(std::max(w, 1), std::max(h, 1)), PixelFormat::DV_U8_RGBA);
        HostImage output(PixelFormat::DV_U8_RGBA, std::max(w, 1), std::max(h, 1));
        SimpleWorld in = input.world();
        SimpleWorld out = output.world();
        in.width = w;
        in.height = h;
        out.width = w;
        out.height = h;
        // Render writes into the uniform block. A caller that wants to read those values passes
        // its own block; otherwise this local one takes them and is dropped.
        FringeluxUniforms defaults = fringelux::params::defaultUniforms();
        return Render(&in, &out, PixelFormat::DV_U8_RGBA, u != nullptr ? u : &defaults);
    }

private:
    wgpu::SupportedLimits savedLimits_;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(RenderTest, LogsTheFrameAndTheLimits) {
    HostImage input = HostImage::from(smoothFrame(4, 3), PixelFormat::AE_F32_ARGB);
    HostImage output(PixelFormat::AE_F32_ARGB, 4, 3);
    FringeluxUniforms u = fringelux::params::defaultUniforms();
    ASSERT_EQ(renderImage(input, output, u), 0);
    const std::string log = logText();
    EXPECT_TRUE(hasLogLine("info", "[Fringelux] Render 4x3 -> 4x3 offset=(0,0) fmt=AE_F32_ARGB edgeMode=1"))
        << log;
    // The read-back size counts 8 bytes per pixel and rows padded to 256 bytes: 4 pixels give 32
    // bytes, padded to 256, and 3 rows make 768.
    EXPECT_TRUE(hasLogLine(
        "info", "[Fringelux] WebGPU limits: maxTextureDimension2D=" +
                    std::to_string(engine().deviceLimits.maxTextureDimension2D) + " maxBufferSize=" +
                    std::to_string(engine().deviceLimits.maxBufferSize) + " requestedReadbackBytes=768"))
        << log;
}

TEST_F(RenderTest, WritesResolutionAndPixelSize) {
    FringeluxUniforms u = fringelux::params::defaultUniforms();
    ASSERT_EQ(renderSize(8, 4, &u), 0);
    EXPECT_EQ(u.resolution.x, 8.0f);
    EXPECT_EQ(u.resolution.y, 4.0f);
    // 1/8 and 1/4 have exact binary values, so comparing the floats with == is sound here.
    EXPECT_EQ(u.pix_size.x, 0.125f);
    EXPECT_EQ(u.pix_size.y, 0.25f);
}

TEST_F(RenderTest, FrameAtTheTextureLimitRendersOneWiderIsRefused) {
    const std::uint32_t limit = engine().deviceLimits.maxTextureDimension2D;
    // All ones means an undefined limit, for which Render skips the check. It would also become -1
    // in the int below, so the test cannot go on with it.
    ASSERT_NE(limit, 0xFFFFFFFFu);
    const int w = static_cast<int>(limit);
    EXPECT_EQ(renderSize(w, 1), 0);
    EXPECT_EQ(engine().getRenderWarning(), "");

    HostImage input = HostImage::from(smoothFrame(w + 1, 1), PixelFormat::DV_U8_RGBA);
    HostImage output(PixelFormat::DV_U8_RGBA, w + 1, 1);
    // The refused frame must leave the output as it was, so its bytes are kept for the comparison
    // after the call.
    const auto before = output.bytes;
    FringeluxUniforms u = fringelux::params::defaultUniforms();
    // Without a device and queue any GPU object would fail to be made: the refusal comes first.
    WGPUDevice device = std::exchange(engine().device, nullptr);
    WGPUQueue queue = std::exchange(engine().queue, nullptr);
    // This check is non-fatal on purpose of order: the two handles must go back into the engine
    // even when it fails, whereas an ASSERT would return here and leave the shared engine without
    // a device.
    EXPECT_EQ(renderImage(input, output, u), 1);
    engine().device = device;
    engine().queue = queue;
    EXPECT_EQ(output.bytes, before);
    const std::string size = std::to_string(w + 1) + "x1";
    EXPECT_EQ(engine().getRenderWarning(), "Unsupported frame size for current WebGPU device: " + size +
                                               " (device maxTextureDimension2D=" + std::to_string(limit) +
                                               ")");
    EXPECT_TRUE(hasLogLine("err", "[Fringelux] Render skipped: texture exceeds WebGPU limit (requested=" +
                                      size + ", maxTextureDimension2D=" + std::to_string(limit) + ")"));
}

TEST_F(RenderTest, TallFramesAreCheckedToo) {
    // This changes the engine's stored copy, which is what Render compares with; the device itself
    // keeps its real limit. A small value lets the test pass the limit with tiny frames.
    engine().deviceLimits.maxTextureDimension2D = 16;
    EXPECT_EQ(renderSize(16, 16), 0);
    // The width of 4 is well inside the limit, so only the height of 17 can cause the refusal.
    EXPECT_EQ(renderSize(4, 17), 1);
    EXPECT_EQ(engine().getRenderWarning(),
              "Unsupported frame size for current WebGPU device: 4x17 (device maxTextureDimension2D=16)");
}

TEST_F(RenderTest, ReadbackLimitRefusesTheFrame) {
    // 40 pixels of 8 bytes pad to 512-byte rows: 4 rows need 2048 bytes.
    engine().deviceLimits.maxBufferSize = 2047;
    EXPECT_EQ(renderSize(40, 4), 1);
    EXPECT_EQ(
        engine().getRenderWarning(),
        "Unsupported frame readback size for current WebGPU device: 2048 bytes (device maxBufferSize=2047)");
    EXPECT_TRUE(hasLogLine("err",
                           "[Fringelux] Render skipped: readback buffer exceeds WebGPU limit "
                           "(requested=2048, maxBufferSize=2047)"));
    // A limit equal to the request is still enough: 2048 needed against 2048 allowed. The good
    // frame also empties the warning left by the refused one.
    engine().deviceLimits.maxBufferSize = 2048;
    EXPECT_EQ(renderSize(40, 4), 0);
    EXPECT_EQ(engine().getRenderWarning(), "");
}

TEST_F(RenderTest, UndefinedLimitsSkipBothChecks) {
    engine().deviceLimits.maxTextureDimension2D = 0xFFFFFFFFu;
    engine().deviceLimits.maxBufferSize = 0xFFFFFFFFFFFFFFFFull;
    EXPECT_EQ(renderSize(9, 5), 0);
    // 9 pixels take 72 bytes, padded to 256, and 5 rows make 1280. The two limits are logged as
    // plain numbers even when undefined.
    EXPECT_TRUE(contains(logText(),
                         "maxTextureDimension2D=4294967295 maxBufferSize=18446744073709551615 "
                         "requestedReadbackBytes=1280"));
}

TEST_F(RenderTest, OnePixelWideFrameCountsAFullRowOf256Bytes) {
    EXPECT_EQ(renderSize(1, 3), 0);
    // One pixel needs 8 bytes but its row still takes 256, so 3 rows count as 768 rather than 24.
    EXPECT_TRUE(contains(logText(), "requestedReadbackBytes=768"));
}

TEST_F(RenderTest, NegativeWidthFailsTheTextureLimit) {
    // The size stays signed in the message, which shows -5x4. The refusal comes from the limit
    // check, so this case gives the size warning and not the exception text that a zero width
    // gives.
    EXPECT_EQ(renderSize(-5, 4), 1);
    EXPECT_EQ(engine().getRenderWarning(),
              "Unsupported frame size for current WebGPU device: -5x4 (device maxTextureDimension2D=" +
                  std::to_string(engine().deviceLimits.maxTextureDimension2D) + ")");
}

TEST_F(RenderTest, ZeroWidthFailsAtTextureCreation) {
    // Zero is not above any limit, so the frame gets past both limit checks and fails when its
    // texture is made. Render turns that exception into the return value 1, a warning and a log
    // line, each text with its own prefix.
    EXPECT_EQ(renderSize(0, 4), 1);
    EXPECT_EQ(engine().getRenderWarning(), "Fringelux render exception: Texture dimensions must be positive");
    EXPECT_TRUE(hasLogLine("err", "[Fringelux] Render error: Texture dimensions must be positive"));
}

TEST_F(RenderTest, GoodFrameAfterARefusedOneEmptiesTheWarning) {
    engine().deviceLimits.maxTextureDimension2D = 8;
    EXPECT_EQ(renderSize(9, 2), 1);
    EXPECT_FALSE(engine().getRenderWarning().empty());
    // Width 8 equals the lowered limit and is accepted, so the warning always has to be cleared by
    // this successful frame, not by a changed limit.
    EXPECT_EQ(renderSize(8, 2), 0);
    EXPECT_EQ(engine().getRenderWarning(), "");
}

TEST_F(RenderTest, SmallerOutputTakesTheOffsetPathAndWritesTheOverlap) {
    const int w = 12;
    const int h = 9;
    const Frame frame = smoothFrame(w, h);
    // The formats are the enum values 0 to 7; a value of 8 is handled as unknown. A new format
    // needs this bound raised to be covered.
    for (int f = 0; f < 8; ++f) {
        const auto format = static_cast<PixelFormat>(f);
        HostImage input = HostImage::from(frame, format);
        HostImage direct(format, w, h);
        const FringeluxUniforms u = fringelux::params::defaultUniforms();
        ASSERT_EQ(renderImage(input, direct, u), 0);

        // Every output byte starts as a marker; the overlap is w-1 by h-1, i.e. the whole output.
        HostImage smaller(format, w - 1, h - 1);
        std::fill(smaller.bytes.begin(), smaller.bytes.end(), std::uint8_t{0xEE});
        SimpleWorld in = input.world();
        SimpleWorld out = smaller.world();
        // Render takes a writable block, while u is const, so it gets a copy.
        FringeluxUniforms copy = u;
        ASSERT_EQ(Render(&in, &out, format, &copy), 0) << pixelFormatName(format);
        const std::size_t bpp = pixelFormatBytes(format);
        for (int y = 0; y < h - 1; ++y) {
            // Rows are compared one by one because the two images have different widths and so may
            // have different strides. Just the first 11 of the 12 pixels in each direct row have a
            // counterpart in the smaller output.
            EXPECT_EQ(0, std::memcmp(smaller.bytes.data() + static_cast<std::size_t>(y) * smaller.rowBytes,
                                     direct.bytes.data() + static_cast<std::size_t>(y) * direct.rowBytes,
                                     static_cast<std::size_t>(w - 1) * bpp))
                << pixelFormatName(format) << " row " << y;
        }
        EXPECT_TRUE(smaller.paddingIntact());
    }
}

TEST_F(RenderTest, PlacedInputWritesOnlyTheOverlap) {
    const int w = 10;
    const int h = 8;
    HostImage input = HostImage::from(smoothFrame(w, h), PixelFormat::AE_U16_ARGB);
    HostImage direct(PixelFormat::AE_U16_ARGB, w, h);
    ASSERT_EQ(renderImage(input, direct, fringelux::params::defaultUniforms()), 0);

    // Input at (-3, 2) in an output of the same size: output (0..6, 2..7) gets input (3..9, 0..5).
    HostImage output(PixelFormat::AE_U16_ARGB, w, h);
    // The marker makes untouched bytes recognisable: outside the overlap each byte must still be
    // 0xAB after the call.
    std::fill(output.bytes.begin(), output.bytes.end(), std::uint8_t{0xAB});
    // The origin puts input pixel (x, y) at output (x - 3, y + 2). Output (0, 2) therefore gets
    // input (3, 0), and the three leftmost input columns and two lowest rows fall outside.
    SimpleWorld in = input.world(-3, 2);
    SimpleWorld out = output.world();
    FringeluxUniforms u = fringelux::params::defaultUniforms();
    ASSERT_EQ(Render(&in, &out, PixelFormat::AE_U16_ARGB, &u), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* got = output.bytes.data() + static_cast<std::size_t>(y) * output.rowBytes +
                                      static_cast<std::size_t>(x) * 8;
            // The overlap is 7 columns by 6 rows. Undoing the origin gives the source pixel at (x
            // + 3, y - 2), and a pixel of four 16-bit channels takes 8 bytes.
            if (x <= 6 && y >= 2) {
                const std::uint8_t* want = direct.bytes.data() +
                                           static_cast<std::size_t>(y - 2) * direct.rowBytes +
                                           static_cast<std::size_t>(x + 3) * 8;
                EXPECT_EQ(0, std::memcmp(got, want, 8)) << x << "," << y;
            } else {
                for (int b = 0; b < 8; ++b) {
                    // The fatal check ends the test at the first overwritten byte; 38 pixels lie
                    // outside the overlap, which could otherwise report 304 failures.
                    ASSERT_EQ(got[b], 0xAB) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(RenderTest, InputEntirelyOutsideWritesNothingAndKeepsTheWarning) {
    engine().setRenderWarning("earlier problem");
    HostImage input = HostImage::from(smoothFrame(6, 6), PixelFormat::DV_F32_RGBA);
    HostImage output(PixelFormat::DV_F32_RGBA, 6, 6);
    const auto before = output.bytes;
    // The first two origins make the input touch the output's edge without sharing a pixel: x = 6
    // starts just past columns 0 to 5, and y = -6 ends just above row 0. With 2147483647, origin
    // plus width no longer fits a 32-bit int.
    for (const auto& origin :
         {std::pair{6, 0}, std::pair{0, -6}, std::pair{-100, 3}, std::pair{2147483647, 0}}) {
        SimpleWorld in = input.world(origin.first, origin.second);
        SimpleWorld out = output.world();
        FringeluxUniforms u = fringelux::params::defaultUniforms();
        EXPECT_EQ(Render(&in, &out, PixelFormat::DV_F32_RGBA, &u), 0);
    }
    EXPECT_EQ(output.bytes, before);
    // Having nothing to write counts as success, yet it does not clear the warning as a normally
    // rendered frame does.
    EXPECT_EQ(engine().getRenderWarning(), "earlier problem");
}

TEST_F(RenderTest, NullOutputDataFailsTheConversion) {
    engine().setRenderWarning("kept");
    HostImage input = HostImage::from(smoothFrame(5, 5), PixelFormat::DV_U16_RGBA);
    SimpleWorld in = input.world();
    // The output borrows the input's world to get the same geometry. Only its data pointer is then
    // replaced, so the frame renders and the failure comes at the final conversion.
    SimpleWorld out = input.world();
    out.data = nullptr;
    FringeluxUniforms u = fringelux::params::defaultUniforms();
    EXPECT_EQ(Render(&in, &out, PixelFormat::DV_U16_RGBA, &u), 1);
    EXPECT_TRUE(hasLogLine("err", "[Fringelux] Failed to convert GPU readback to output format"));
    // And through the offset path.
    out.width = 4;
    // A width of 4 against the input's 5 makes the sizes differ, which selects the offset path and
    // its own log text.
    EXPECT_EQ(Render(&in, &out, PixelFormat::DV_U16_RGBA, &u), 1);
    EXPECT_TRUE(hasLogLine("err", "[Fringelux] Failed to convert GPU readback to output format (offset)"));
    // A failed conversion is reported through the return value and the log; the render warning
    // keeps its earlier text.
    EXPECT_EQ(engine().getRenderWarning(), "kept");
}

TEST_F(RenderTest, BadInputAndNullArgumentsFail) {
    engine().setRenderWarning("kept");
    HostImage input = HostImage::from(smoothFrame(5, 5), PixelFormat::DV_U8_RGBA);
    HostImage output(PixelFormat::DV_U8_RGBA, 5, 5);
    SimpleWorld in = input.world();
    SimpleWorld out = output.world();
    FringeluxUniforms u = fringelux::params::defaultUniforms();
    EXPECT_EQ(Render(nullptr, &out, PixelFormat::DV_U8_RGBA, &u), 1);
    EXPECT_EQ(Render(&in, nullptr, PixelFormat::DV_U8_RGBA, &u), 1);
    EXPECT_EQ(Render(&in, &out, PixelFormat::DV_U8_RGBA, nullptr), 1);
    // The three return values cover the arguments one at a time; the shared log text is looked for
    // once.
    EXPECT_TRUE(hasLogLine("err", "[Fringelux] Render: null input/output/uniforms"));

    SimpleWorld noData = in;
    noData.data = nullptr;
    EXPECT_EQ(Render(&noData, &out, PixelFormat::DV_U8_RGBA, &u), 1);
    // 8 is one past the last format value. The input conversion refuses it, and the log names it
    // Unknown.
    EXPECT_EQ(Render(&in, &out, static_cast<PixelFormat>(8), &u), 1);
    EXPECT_TRUE(hasLogLine("err", "[Fringelux] Failed to convert input pixels to GPU format"));
    EXPECT_TRUE(contains(logText(), "fmt=Unknown"));
    EXPECT_EQ(engine().getRenderWarning(), "kept");
}

TEST_F(RenderTest, AllEightFormatsRenderEndToEnd) {
    const Frame frame = smoothFrame(16, 10);
    HostImage reference = HostImage::from(frame, PixelFormat::DV_F32_RGBA);
    HostImage referenceOut(PixelFormat::DV_F32_RGBA, 16, 10);
    ASSERT_EQ(renderImage(reference, referenceOut, fringelux::params::defaultUniforms()), 0);
    const Frame expected = referenceOut.toFrame();
    // This guards the comparison below against a pass-through: the effect must change some channel
    // by more than 0.01, which is above the later tolerance of 2/255, about 0.0078. The frame is
    // compared as uploaded, so that upload rounding does not count as an effect.
    ASSERT_GT(largestDifference(expected, asUploaded(frame, PixelFormat::DV_F32_RGBA)).value, 0.01);

    for (int f = 0; f < 8; ++f) {
        const auto format = static_cast<PixelFormat>(f);
        HostImage input = HostImage::from(frame, format);
        HostImage output(format, 16, 10);
        ASSERT_EQ(renderImage(input, output, fringelux::params::defaultUniforms()), 0)
            << pixelFormatName(format);
        EXPECT_TRUE(output.paddingIntact());
        // Input and output quantisation of the integer formats: well below 2 / 255.
        EXPECT_LE(largestDifference(output.toFrame(), expected).value, 2.0 / 255.0)
            << pixelFormatName(format);
    }
}

TEST_F(RenderTest, ConcurrentFramesOnSeveralThreadsMatchASingleFrame) {
    const Frame frame = smoothFrame(24, 16);
    HostImage input = HostImage::from(frame, PixelFormat::DV_HALF_RGBA);
    HostImage expected(PixelFormat::DV_HALF_RGBA, 24, 16);
    ASSERT_EQ(renderImage(input, expected, fringelux::params::defaultUniforms()), 0);

    constexpr int kThreads = 4;
    std::vector<HostImage> outputs(kThreads, HostImage(PixelFormat::DV_HALF_RGBA, 24, 16));
    // -1 is neither success nor failure, so a thread that never rendered would fail the final
    // check for 0.
    std::vector<int> results(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // vectors are shared by reference without a lock; this works because each thread writes
        // its own element and neither vector is resized.
        threads.emplace_back([&, t] {
            // Stopping at the first 1 keeps a later success from overwriting the failure.
            for (int repeat = 0; repeat < 3 && results[static_cast<std::size_t>(t)] != 1; ++repeat) {
                HostImage local = input;  // each thread its own input and uniform block
                results[static_cast<std::size_t>(t)] = renderImage(
                    local, outputs[static_cast<std::size_t>(t)], fringelux::params::defaultUniforms());
            }
        });
    }
    // All threads must be joined before the results are read, and before the locals they refer to
    // go out of scope.
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[static_cast<std::size_t>(t)], 0) << t;
        EXPECT_EQ(outputs[static_cast<std::size_t>(t)].bytes, expected.bytes) << t;
    }
}

// A block filled by the caller itself, not through the parameter table: the loop count stays
// within the table's Samples, so such a caller cannot make a frame cost more either.
TEST_F(RenderTest, ASampleCountAboveTheTablesRendersAsTheLargestOne) {
    const Frame frame = smoothFrame(16, 10);
    HostImage input = HostImage::from(frame, PixelFormat::DV_F32_RGBA);
    HostImage largest(PixelFormat::DV_F32_RGBA, frame.width, frame.height);
    FringeluxUniforms u = fringelux::params::defaultUniforms();
    // 64 is the upper bound that the larger request below must be reduced to.
    u.samples = 64;
    ASSERT_EQ(renderImage(input, largest, u), 0);

    HostImage output(PixelFormat::DV_F32_RGBA, frame.width, frame.height);
    SimpleWorld in = input.world();
    SimpleWorld out = output.world();
    u.samples = 1000000;
    // Render is called directly with u, because the test reads back what it writes into the
    // caller's block: 1000000 comes back as 64.
    ASSERT_EQ(Render(&in, &out, PixelFormat::DV_F32_RGBA, &u), 0);
    EXPECT_EQ(output.bytes, largest.bytes);
    EXPECT_EQ(u.samples, 64u);
}

// Frames take over the textures and host arrays of earlier frames of their size. One frame of
// a sequence: size, host format, content (the salt shifts every channel, so that anything an
// earlier frame left in a taken-over set would show) and whether its output is one pixel
// smaller (the offset path).
struct SequenceFrame {
    int width;
    int height;
    PixelFormat format;
    int salt;
    bool offset;
};

// The read-back rows differ in padding: 100 pixels take 800 bytes and pad to 1024, while 64 pixels
// fill exactly 512. The first and last entries are the same frame, with other sizes and contents
// in between.
constexpr SequenceFrame kSequence[] = {
    {24, 16, PixelFormat::DV_U8_RGBA, 0, false},   {1, 1, PixelFormat::AE_F32_ARGB, 1, false},
    {24, 16, PixelFormat::DV_HALF_RGBA, 2, false},  // the same size in another host format
    {100, 3, PixelFormat::AE_U16_ARGB, 3, false},   // padded read-back rows
    {24, 16, PixelFormat::DV_U8_RGBA, 4, true},    {64, 4, PixelFormat::DV_F32_RGBA, 5, false},
    {3, 2, PixelFormat::AE_U8_ARGB, 6, false},     {100, 3, PixelFormat::AE_U16_ARGB, 7, false},
    {24, 16, PixelFormat::DV_U8_RGBA, 0, false},
};
// The sizes are 24x16, 1x1, 100x3, 64x4 and 3x2. The offset frame counts under its input size,
// 24x16, not its 23x15 output. Adding an entry of a new size means raising this number.
constexpr std::size_t kSequenceSizes = 5;  // distinct frame sizes above

// The output bytes of one frame of the sequence (empty when Render failed).
std::vector<std::uint8_t> renderSequenceFrame(const SequenceFrame& f) {
    Frame frame = smoothFrame(f.width, f.height);
    for (Rgba& p : frame.pixels) {
        const double shift = 0.11 * f.salt;
        // The channels move by different multiples of the shift and wrap below 1. With salt 7 the
        // shift is 0.77, so a blue of 0.5 becomes 2.81 and wraps to 0.81.
        p = {std::fmod(p.r + shift, 1.0), std::fmod(p.g + 2 * shift, 1.0), std::fmod(p.b + 3 * shift, 1.0),
             std::fmod(p.a + shift, 1.0)};
    }
    HostImage input = HostImage::from(frame, f.format);
    // One pixel less in each direction makes the output size differ from the input, which sends
    // the frame down the offset path.
    HostImage output(f.format, f.offset ? f.width - 1 : f.width, f.offset ? f.height - 1 : f.height);
    if (f.offset) {
        std::fill(output.bytes.begin(), output.bytes.end(), std::uint8_t{0xEE});
    }
    if (renderImage(input, output, fringelux::params::defaultUniforms()) != 0) {
        return {};
    }
    return output.bytes;
}

// What each frame of the sequence gives on resources made for it alone, as every frame once had.
std::vector<std::vector<std::uint8_t>> freshSequenceFrames() {
    std::vector<std::vector<std::uint8_t>> frames;
    for (const SequenceFrame& f : kSequence) {
        // Emptying the pool before each frame leaves it nothing to take over, so the result cannot
        // depend on an earlier frame.
        qv::gpu::Engine::GetInstance().frameResources.clear();
        frames.push_back(renderSequenceFrame(f));
    }
    // The last frame's set goes too, so callers that count idle sets afterwards start from none.
    qv::gpu::Engine::GetInstance().frameResources.clear();
    return frames;
}

TEST_F(RenderTest, FramesOfChangingSizesAndFormatsGiveThePixelsOfFreshResources) {
    const auto fresh = freshSequenceFrames();
    for (std::size_t i = 0; i < std::size(kSequence); ++i) {
        ASSERT_FALSE(fresh[i].empty()) << "frame " << i;
    }
    // The first pass already reuses sets where a size repeats, as with 24x16. In the second pass
    // each frame finds a set that was last used with other content or in another format.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(kSequence); ++i) {
            EXPECT_EQ(renderSequenceFrame(kSequence[i]), fresh[i]) << "pass " << pass << ", frame " << i;
        }
    }
    // One set per size was kept and taken over by the frames of that size.
    EXPECT_EQ(engine().frameResources.idleCount(), kSequenceSizes);
}

TEST_F(RenderTest, FramesOfMixedSizesOnSeveralThreadsAtOnceGiveThePixelsOfFreshResources) {
    const auto fresh = freshSequenceFrames();
    constexpr std::size_t kThreads = 4;
    // Each thread counts in its own element, and the expected frames are only read, so neither
    // needs a lock.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // Each thread runs the sequence twice, starting at a frame of its own.
        threads.emplace_back([&, t] {
            for (std::size_t n = 0; n < 2 * std::size(kSequence); ++n) {
                // The threads start at frames 0, 2, 4 and 6 and wrap around the nine entries, so
                // different sizes are in flight together. Thread 3 runs 6, 7, 8, 0 and so on.
                const std::size_t i = (n + 2 * t) % std::size(kSequence);
                if (renderSequenceFrame(kSequence[i]) != fresh[i]) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
    // At least, not exactly: frames of one size that overlap in time each need a set of their own,
    // so more than five may be idle at the end.
    EXPECT_GE(engine().frameResources.idleCount(), kSequenceSizes);
}

// This uses plain TEST, without the fixture's set-up. It holds only while nothing in the process
// has initialised the engine before it; the images and uniforms are valid, so the refusal comes
// from the engine's state.
TEST(RenderWithoutEngine, RefusesWhenTheEngineIsNotInitialised) {
    HostImage input = HostImage::from(smoothFrame(4, 4), PixelFormat::DV_U8_RGBA);
    HostImage output(PixelFormat::DV_U8_RGBA, 4, 4);
    EXPECT_EQ(renderImage(input, output, fringelux::params::defaultUniforms()), 1);
    EXPECT_FALSE(qv::gpu::Engine::GetInstance().initialized) << "the render function never starts the engine";
    EXPECT_TRUE(hasLogLine("err", "[Fringelux] Render: engine not initialized"));
}

}  // namespace
}  // namespace effecttest
