// The fallback frame's copy of the input and its plate lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FallbackFrame.h"
#include "SimpleWorld.h"
#include "engine.h"

namespace {

using fringelux::copyIntoFallbackFrame;
using fringelux::fallbackWarningLines;
using fringelux::SimpleWorld;

// The constructor fills the whole buffer with this value, pixels included, so an output that a
// test never paints still reads 0xEE where a cleared byte must read 0.
constexpr std::uint8_t kGuard = 0xEE;
// Guard size on either side of the image. A stray write is noticed if it lands within 64 bytes of
// the first or last image byte.
constexpr std::size_t kGuardBytes = 64;

// An image of 1-byte "pixels" (bytesPerPixel is given per test) inside a buffer with guard bytes
// before and after, so that a write outside the image shows. `rowBytes` may be negative
// (bottom-up: row 0 is the last row in memory) or padded.
struct GuardedImage {
    int width, height, bpp, rowBytes;
    std::vector<std::uint8_t> buffer;

    // The size uses the absolute stride, so bottom-up images get as much memory as top-down ones:
    // 40x20 with stride 168 gives 128 + 3360 = 3488 bytes. A stride of 0 yields the 128 guard
    // bytes and no image memory at all.
    GuardedImage(int w, int h, int bytesPerPixel, int stride)
        : width(w),
          height(h),
          bpp(bytesPerPixel),
          rowBytes(stride),
          buffer(kGuardBytes * 2 + static_cast<std::size_t>(std::abs(stride)) * static_cast<std::size_t>(h),
                 kGuard) {}

    // With a negative stride the top row sits highest in memory. For stride -96 and height 4 it
    // starts 3 * 96 = 288 bytes after the front guard, and stepping by rowBytes reaches the front
    // guard's end at row 3.
    std::uint8_t* row0() {
        std::uint8_t* first = buffer.data() + kGuardBytes;
        return rowBytes >= 0 ? first : first + static_cast<std::ptrdiff_t>(-rowBytes) * (height - 1);
    }
    // The product with y is formed as a signed pointer offset, so a negative rowBytes walks
    // backwards. Nothing checks x or y against the image.
    std::uint8_t* pixel(int x, int y) { return row0() + static_cast<std::ptrdiff_t>(y) * rowBytes + x * bpp; }

    // Every pixel byte gets a value that names its position.
    void fillPattern(std::uint8_t salt) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int b = 0; b < bpp; ++b) {
                    // The cast wraps modulo 256. With salt 1, byte 3 of pixel (2, 1) is 1 + 14 +
                    // 13 + 3 = 31; neighbours differ by 7 across and 13 down, so a copy that is
                    // off by one pixel or one row shows.
                    pixel(x, y)[b] = static_cast<std::uint8_t>(salt + x * 7 + y * 13 + b);
                }
            }
        }
    }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < kGuardBytes; ++i) {
            // Counts in from both ends at once. The rear guard is found from the buffer's current
            // size, so the check still holds after a test has enlarged the buffer with guard
            // bytes.
            if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    // The world points into this image's buffer and owns nothing, so the image must outlive it,
    // and a resize of the buffer has to come before this call.
    SimpleWorld world(int originX = 0, int originY = 0) {
        SimpleWorld w;
        w.width = width;
        w.height = height;
        w.rowBytes = rowBytes;
        w.data = row0();
        w.originX = originX;
        w.originY = originY;
        return w;
    }
};

TEST(FallbackFrameCopy, InputAtNegativeOriginLandsShiftedAndTheRestIsCleared) {
    GuardedImage input(40, 20, 4, 40 * 4 + 8);
    GuardedImage output(40, 20, 4, 40 * 4 + 8);
    input.fillPattern(1);
    // The output is painted first, so pixels that the copy neither overwrites nor clears would
    // keep this pattern.
    output.fillPattern(99);

    copyIntoFallbackFrame(input.world(-10, 5), output.world(), 4);

    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            for (int b = 0; b < 4; ++b) {
                // Origin (-10, 5) maps output (x, y) to input (x + 10, y - 5). Input columns 10 to
                // 39 land in output columns 0 to 29, and input rows 0 to 14 in output rows 5 to
                // 19; the rest must be 0.
                const bool copied = x <= 40 - 11 && y >= 5;
                const std::uint8_t expected = copied ? input.pixel(x + 10, y - 5)[b] : 0;
                ASSERT_EQ(output.pixel(x, y)[b], expected) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(output.guardsIntact());
    EXPECT_TRUE(input.guardsIntact());
}

// The strides differ, 64 bytes in and 80 out for 40 bytes of pixels, so copying the image as one
// block would misplace rows 1 and 2.
TEST(FallbackFrameCopy, PaddedRowsAreClearedAndCopiedRowByRow) {
    GuardedImage input(5, 3, 8, 5 * 8 + 24);
    GuardedImage output(5, 3, 8, 5 * 8 + 40);
    input.fillPattern(3);
    copyIntoFallbackFrame(input.world(), output.world(), 8);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(0, std::memcmp(output.pixel(0, y), input.pixel(0, y), 5 * 8)) << y;
        // The padding of the output rows is part of the cleared rowbytes x height bytes.
        for (int b = 5 * 8; b < output.rowBytes; ++b) {
            EXPECT_EQ(output.pixel(0, y)[b], 0);
        }
    }
    EXPECT_TRUE(output.guardsIntact());
}

// One pair of strides and its outcome. If outputCleared is false the output must stay as it was,
// and inputCopied then has no effect on the expectation.
struct StrideCase {
    const char* name;
    int inputStride;  // bytes; negative for bottom-up rows
    int outputStride;
    bool outputCleared;
    bool inputCopied;
};

// A packed row is 6 * 16 = 96 bytes, and a stride is usable when its absolute value reaches that.
// A short input stride still lets the output be cleared, while a short output stride stops the
// call before it writes.
TEST(FallbackFrameCopy, StridesOfEverySignAndSizeStayInsideTheImages) {
    constexpr int w = 6;
    constexpr int h = 4;
    constexpr int bpp = 16;
    constexpr int packed = w * bpp;
    const StrideCase cases[] = {
        {"both top-down", packed, packed, true, true},
        {"bottom-up input", -packed, packed, true, true},
        {"bottom-up output", packed, -packed - 16, true, true},
        {"both bottom-up", -packed - 32, -packed, true, true},
        {"input rows too short", packed - bpp, packed, true, false},
        {"input stride zero", 0, packed, true, false},
        {"output rows too short", packed, packed - 1, false, false},
        {"output rows too short, bottom-up", packed, -packed + bpp, false, false},
        {"output stride zero", packed, 0, false, false},
    };
    for (const StrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A zero stride still gets one row of memory.
        GuardedImage input(w, h, bpp, c.inputStride);
        GuardedImage output(w, h, bpp, c.outputStride);
        // Adding 96 bytes to the 128 guard bytes puts row 0 at bytes 64 to 159 and leaves 160 to
        // 223 as the rear guard.
        if (c.inputStride == 0) {
            input.buffer.resize(input.buffer.size() + packed, kGuard);
        }
        if (c.outputStride == 0) {
            output.buffer.resize(output.buffer.size() + packed, kGuard);
        }
        // Short strides are not painted because their rows overlap. At stride 80 the last row
        // would start at byte 240 of a 320-byte image, end at 336 and damage the rear guard.
        if (std::abs(c.inputStride) >= packed) {
            input.fillPattern(5);
        }
        const std::vector<std::uint8_t> outputBefore = output.buffer;
        std::vector<std::uint8_t> inputRows;
        if (c.inputCopied) {
            // Collects the rows top to bottom without padding, so the expectation below is the
            // same for either row direction.
            for (int y = 0; y < h; ++y) {
                inputRows.insert(inputRows.end(), input.pixel(0, y), input.pixel(0, y) + packed);
            }
        }

        copyIntoFallbackFrame(input.world(), output.world(), bpp);

        // Comparing the whole buffer covers pixels, padding and guards together, so the checks
        // after this branch are not needed.
        if (!c.outputCleared) {
            EXPECT_EQ(output.buffer, outputBefore);
            continue;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < packed; ++x) {
                const std::uint8_t expected =
                    c.inputCopied ? inputRows[static_cast<std::size_t>(y * packed + x)] : 0;
                ASSERT_EQ(output.pixel(0, y)[x], expected) << "row " << y << " byte " << x;
            }
        }
        EXPECT_TRUE(output.guardsIntact());
        EXPECT_TRUE(input.guardsIntact());
    }
}

TEST(FallbackFrameCopy, NothingIsTouchedWithoutABytesPerPixelOrPixels) {
    GuardedImage input(4, 4, 4, 16);
    GuardedImage output(4, 4, 4, 16);
    input.fillPattern(1);
    output.fillPattern(2);
    const std::vector<std::uint8_t> before = output.buffer;

    copyIntoFallbackFrame(input.world(), output.world(), 0);
    EXPECT_EQ(output.buffer, before) << "a format without a fallback byte count";

    // The world is a separate struct, so clearing its pointer or height changes the argument and
    // not the image behind it.
    SimpleWorld noInput = input.world();
    noInput.data = nullptr;
    copyIntoFallbackFrame(noInput, output.world(), 4);
    EXPECT_EQ(output.buffer, before) << "no input pixels";

    SimpleWorld empty = output.world();
    empty.height = 0;
    copyIntoFallbackFrame(input.world(), empty, 4);
    EXPECT_EQ(output.buffer, before) << "an output of height 0";
}

TEST(FallbackFrameCopy, AnInputEntirelyOutsideTheOutputLeavesItCleared) {
    GuardedImage input(4, 4, 4, 16);
    GuardedImage output(4, 4, 4, 16);
    input.fillPattern(1);
    output.fillPattern(2);
    // Origin 4 puts the input in columns 4 to 7, beside output columns 0 to 3. An empty overlap
    // still counts as a valid call, so the output is cleared.
    copyIntoFallbackFrame(input.world(4, 0), output.world(), 4);
    for (int y = 0; y < 4; ++y) {
        for (int b = 0; b < 16; ++b) {
            EXPECT_EQ(output.pixel(0, y)[b], 0);
        }
    }
}

// The engine is never started here: its limits stay undefined until a test sets them.
TEST(FallbackWarningLines, FollowTheEngineWarningAndTextureLimit) {
    // The engine is one shared instance, so the limit and warning set here stay in force until the
    // two resets at the end. While the limit is undefined, the second line falls back to the plain
    // advice.
    qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
    ASSERT_FALSE(engine.initialized);
    EXPECT_EQ(
        fallbackWarningLines(1920, 1080),
        (std::vector<std::string>{"FRAME SIZE NOT SUPPORTED", "REDUCE FRAME SIZE", "REDUCE FRAME SIZE"}));

    engine.deviceLimits.maxTextureDimension2D = 8192;
    EXPECT_EQ(
        fallbackWarningLines(9000, 20),
        (std::vector<std::string>{"FRAME SIZE NOT SUPPORTED", "9000X20 > MAX 8192", "REDUCE FRAME SIZE"}));

    // The word "readback" in the warning selects the first line. The size line is printed even for
    // -5X0, which does not exceed the maximum, and keeps the minus sign.
    engine.setRenderWarning("Unsupported frame readback size for current WebGPU device: 1 bytes");
    EXPECT_EQ(fallbackWarningLines(-5, 0),
              (std::vector<std::string>{"READBACK TOO LARGE", "-5X0 > MAX 8192", "REDUCE FRAME SIZE"}));

    engine.setRenderWarning("Unsupported frame READBACK size");  // the test is case-sensitive
    EXPECT_EQ(fallbackWarningLines(1, 1)[0], "FRAME SIZE NOT SUPPORTED");
    engine.deviceLimits.setDefault();
    engine.clearRenderWarning();
}

}  // namespace
