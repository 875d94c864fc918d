// Pixel conversion between the host layouts and the packed half-float GPU array.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Half.h"
#include "HalfRows.h"
#include "ParallelRows.h"
#include "PixelCaster.h"
#include "PixelConversion.h"
#include "PixelFormat.h"
#include "Pixels.h"

#if defined(__x86_64__)
#include <xmmintrin.h>  // the flush-to-zero and denormals-are-zero bits
#endif

namespace {

using fringelux::convertFromGPU;
using fringelux::convertToGPU;
using fringelux::half::floatToHalf;
using fringelux::half::halfToFloat;

// Independent binary16 decoding from the definition, for checking the tables.
double referenceHalf(std::uint16_t h) {
    // Sign is a factor rather than a branch so that it reaches zero as well: 0x8000 gives -1 times
    // 0.0, which is -0.0, and the sign-bit checks below depend on that.
    const int sign = (h & 0x8000) != 0 ? -1 : 1;
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    // Exponent zero means there is no implicit leading one, so the value is the mantissa counted
    // in steps of 2^-24. Pattern 0x0001 gives 2^-24 and 0x03FF gives 1023 of those steps.
    if (exponent == 0) {
        return sign * std::ldexp(static_cast<double>(mantissa), -24);
    }
    // The top exponent holds the infinities and NaNs. The NaN returned here carries neither sign
    // nor payload, so a caller that cares about those has to look at the pattern itself.
    if (exponent == 31) {
        return mantissa == 0 ? sign * std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    }
    // A normal number with bias 15. For 0x7BFF the exponent is 30 and the mantissa 1023, giving (1
    // + 1023/1024) * 2^15 = 65504, the largest finite half.
    return sign * std::ldexp(1.0 + mantissa / 1024.0, exponent - 15);
}

// Sends the pixels to the GPU layout and back as a frame one row high, with tightly packed row
// bytes. The conversions return true on failure, hence EXPECT_FALSE. The ASSERT macros can't be
// used here because they return without a value. Pixel must be the host type that belongs to
// `format`, since the pointers are passed on with no other check in this helper.
template <class Pixel>
std::vector<Pixel> roundTrip(const std::vector<Pixel>& input, PixelFormat format) {
    const int width = static_cast<int>(input.size());
    std::vector<dv::PixHalf> gpu(input.size());
    std::vector<Pixel> output(input.size());
    EXPECT_FALSE(convertToGPU(input.data(), input.size() * sizeof(Pixel), gpu.data(), width, 1, format));
    EXPECT_FALSE(convertFromGPU(gpu.data(), output.data(), output.size() * sizeof(Pixel), width, 1, format));
    return output;
}

// A 16-bit value in every channel and what each channel holds after the round trip.
struct Case16 {
    std::uint16_t in, out;
};

// Pixel appears in no parameter, so callers must name it explicitly, and it has to match `format`.
// Each case runs as its own one-pixel frame.
template <class Pixel>
void expectSixteenBitRoundTrips(PixelFormat format, std::initializer_list<Case16> cases) {
    for (const Case16 c : cases) {
        // The outer braces are the vector's list and the inner ones its single pixel. One value in
        // all four channels makes the expectation independent of the layout's channel order.
        const auto result = roundTrip(std::vector<Pixel>{{c.in, c.in, c.in, c.in}}, format);
        EXPECT_EQ(result[0].red, c.out) << c.in;
        EXPECT_EQ(result[0].green, c.out) << c.in;
        EXPECT_EQ(result[0].alpha, c.out) << c.in;
    }
}

// Walks all 65536 patterns. The counter is 32 bits wide because a 16-bit one would wrap to 0 and
// never end the loop.
TEST(HalfWidening, EveryPatternWidensExactly) {
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const auto pattern = static_cast<std::uint16_t>(h);
        const float widened = halfToFloat(pattern);
        const double expected = referenceHalf(pattern);
        if (std::isnan(expected)) {
            ASSERT_TRUE(std::isnan(widened)) << std::hex << h;
            // NaN compares unequal to everything, so the sign and payload are checked on the raw
            // bits. The payload must arrive unquieted: 0x7C01 has to widen to mantissa 0x2000, and
            // 0x7E01 to 0x402000.
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(widened);
            ASSERT_EQ(bits >> 31, h >> 15) << std::hex << h;
            ASSERT_EQ(bits & 0x7FFFFF, (h & 0x3FFu) << 13) << "payload shifted by 13, " << std::hex << h;
        } else {
            ASSERT_EQ(static_cast<double>(widened), expected) << std::hex << h;
            // The equality above accepts -0.0 for 0.0, so only this line tells 0x8000 and 0x0000
            // apart.
            ASSERT_EQ(std::signbit(widened), (h & 0x8000) != 0) << std::hex << h;
        }
    }
}

// Widening loses nothing, so narrowing the result must give back the starting pattern, subnormals,
// both zeros and both infinities included.
TEST(HalfNarrowing, EveryNonNanPatternComesBackBitIdentical) {
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const auto pattern = static_cast<std::uint16_t>(h);
        // NaNs get a weaker check because narrowing makes them quiet: a signalling pattern such as
        // 0x7C01 can't come back as itself. Mask 0x7E00 covers the five exponent bits and the
        // quiet bit, and 0x8000 the sign.
        if (std::isnan(halfToFloat(pattern))) {
            const std::uint16_t back = floatToHalf(halfToFloat(pattern));
            ASSERT_EQ(back & 0x7E00, 0x7E00) << "quiet NaN, " << std::hex << h;
            ASSERT_EQ(back & 0x8000, h & 0x8000) << std::hex << h;
            continue;
        }
        ASSERT_EQ(floatToHalf(halfToFloat(pattern)), pattern) << std::hex << h;
    }
}

// Each tie lies exactly halfway between two neighbouring halves, and the one with an even pattern
// must win. 1023.5 units lies between 0x03FF and 0x0400, so it carries into the exponent field,
// which gives the smallest normal without special treatment.
TEST(HalfNarrowing, RoundsToNearestEvenAtTheBoundaries) {
    struct Case {
        float value;
        std::uint16_t expected;
        const char* what;
    };
    const float unit = std::ldexp(1.0f, -24);  // smallest subnormal
    // The ulp just above 1 is 2^-10. The value 1 + 3 * 2^-11 therefore lies between 0x3C01 and
    // 0x3C02 and goes to the even 0x3C02. At the top, 65520 is halfway between 65504 (0x7BFF, odd)
    // and 65536, which a half can't hold, so it becomes infinity.
    const Case cases[] = {
        {std::ldexp(1.0f, -25), 0x0000, "2^-25 is a tie with zero: even gives zero"},
        {std::nextafter(std::ldexp(1.0f, -25), 1.0f), 0x0001, "just above 2^-25"},
        {-std::ldexp(1.0f, -25), 0x8000, "negative tie keeps the sign"},
        {std::ldexp(1.0f, -26), 0x0000, "below 2^-25"},
        {1.5f * unit, 0x0002, "1.5 units ties to even 2"},
        {2.5f * unit, 0x0002, "2.5 units ties to even 2"},
        {3.5f * unit, 0x0004, "3.5 units ties to even 4"},
        {1023.5f * unit, 0x0400, "largest subnormal tie carries into the smallest normal"},
        {std::nextafter(std::ldexp(1.0f, -14), 0.0f), 0x0400, "just below 2^-14 rounds up to it"},
        {std::ldexp(1.0f, -14), 0x0400, "smallest normal"},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00, "1 + half an ulp ties to even 1"},
        {1.0f + 3.0f * std::ldexp(1.0f, -11), 0x3C02, "1 + 1.5 ulp ties to even"},
        {65504.0f, 0x7BFF, "largest finite"},
        {std::nextafter(65520.0f, 0.0f), 0x7BFF, "just below 65520"},
        {65520.0f, 0x7C00, "65520 ties to even: infinity"},
        {-65520.0f, 0xFC00, "negative overflow"},
        {70000.0f, 0x7C00, "70000"},
        {std::numeric_limits<float>::infinity(), 0x7C00, "infinity"},
        {-std::numeric_limits<float>::infinity(), 0xFC00, "negative infinity"},
        {-0.0f, 0x8000, "negative zero"},
        {0.0f, 0x0000, "zero"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.expected) << c.what;
    }
    // NaN stays out of the table because its payload is not pinned down here. Only the exponent,
    // the quiet bit and the sign that the negation set are compared.
    const std::uint16_t nan = floatToHalf(-std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7E00, 0x7E00);
    EXPECT_EQ(nan & 0x8000, 0x8000);
}

// Pixel v holds v and 255 - v. As 255 is odd the two are never equal, so a swap between a channel
// holding one and a channel holding the other shows up in the byte comparison.
TEST(PixelConversion, EveryEightBitValueRoundTrips) {
    std::vector<ae::Pix8> ae(256);
    std::vector<dv::Pix8> dv(256);
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        const auto r = static_cast<std::uint8_t>(255 - v);
        ae[static_cast<std::size_t>(v)] = {b, r, b, r};
        dv[static_cast<std::size_t>(v)] = {b, r, r, b};
    }
    const auto aeBack = roundTrip(ae, PixelFormat::AE_U8_ARGB);
    const auto dvBack = roundTrip(dv, PixelFormat::DV_U8_RGBA);
    EXPECT_EQ(0, std::memcmp(aeBack.data(), ae.data(), ae.size() * sizeof(ae::Pix8)));
    EXPECT_EQ(0, std::memcmp(dvBack.data(), dv.data(), dv.size() * sizeof(dv::Pix8)));

    dv::PixHalf gpu{};
    const dv::Pix8 grey{128, 128, 128, 128};
    ASSERT_FALSE(convertToGPU(&grey, 4, &gpu, 1, 1, PixelFormat::DV_U8_RGBA));
    // 128/255 is about 0.50196, and halves between 0.5 and 1 are 2^-11 apart. The nearest is
    // 1028/2048 = 0.501953125, and that times 255 is about 127.998, which still rounds back to
    // 128.
    EXPECT_EQ(halfToFloat(gpu.red), 0.501953125f);
}

// Full scale in this format is 32768, a power of two, so dividing by it only moves the exponent. A
// half has 11 significant bits, hence every integer up to 2048 returns unchanged, and the loss
// starts at 2049.
TEST(PixelConversion, AfterEffectsSixteenBitKeepsElevenSignificantBits) {
    std::vector<ae::Pix16> values;
    for (int v = 0; v <= 2048; ++v) {
        const auto c = static_cast<std::uint16_t>(v);
        values.push_back({c, c, c, c});
    }
    const auto back = roundTrip(values, PixelFormat::AE_U16_ARGB);
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(back[i].red, values[i].red) << i;
        ASSERT_EQ(back[i].alpha, values[i].alpha) << i;
    }
    // Between 2048 and 4096 only even values are representable: 2049 ties down to 2048, and 2051
    // ties up to 2052, whose mantissa is even. Just below 32768 the spacing is 16, so 32767 rounds
    // up to full scale.
    expectSixteenBitRoundTrips<ae::Pix16>(
        PixelFormat::AE_U16_ARGB,
        {Case16{2049, 2048}, Case16{2051, 2052}, Case16{32767, 32768}, Case16{32768, 32768}});
}

// Full scale is 65535 here, so the division is inexact. 12345/65535 is about 1543.15 steps of
// 2^-13. It is stored as 1543 steps, and 1543/8192 * 65535 is about 12343.8, which gives 12344.
// 65534 is nearer to 1.0 than to the half below it, so it returns as 65535.
TEST(PixelConversion, OpenFxSixteenBitLosesPrecision) {
    expectSixteenBitRoundTrips<dv::Pix16>(
        PixelFormat::DV_U16_RGBA,
        {Case16{12345, 12344}, Case16{65534, 65535}, Case16{65535, 65535}, Case16{0, 0}});
}

TEST(PixelConversion, FloatSpecialValuesSurvive) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both pixels list the same four numbers in memory order, so they land in different channels:
    // 70000 is alpha in the ae layout and red in the dv layout. The expectations below differ for
    // that reason alone.
    const std::vector<ae::Pix32> aeIn{{70000.0f, -0.0f, nan, 0.25f}};
    const std::vector<dv::Pix32> dvIn{{70000.0f, -0.0f, nan, 0.25f}};

    dv::PixHalf gpu{};
    ASSERT_FALSE(convertToGPU(aeIn.data(), 16, &gpu, 1, 1, PixelFormat::AE_F32_ARGB));
    // 70000 is above the 65520 limit and is stored as infinity, so the round trip gives infinity
    // and not the original number. The bits are checked on the GPU side first, to tell which
    // direction a failure belongs to.
    EXPECT_EQ(gpu.alpha, 0x7C00);
    EXPECT_EQ(gpu.red, 0x8000);

    const auto aeBack = roundTrip(aeIn, PixelFormat::AE_F32_ARGB);
    EXPECT_EQ(aeBack[0].alpha, inf);
    // The sign needs its own check, because -0.0f == 0.0f holds and the equality that follows
    // would accept either zero.
    EXPECT_TRUE(std::signbit(aeBack[0].red));
    EXPECT_EQ(aeBack[0].red, 0.0f);
    EXPECT_TRUE(std::isnan(aeBack[0].green));
    EXPECT_EQ(aeBack[0].blue, 0.25f);

    const auto dvBack = roundTrip(dvIn, PixelFormat::DV_F32_RGBA);
    EXPECT_EQ(dvBack[0].red, inf);
    EXPECT_TRUE(std::signbit(dvBack[0].green));
    EXPECT_TRUE(std::isnan(dvBack[0].blue));
    EXPECT_EQ(dvBack[0].alpha, 0.25f);
}

TEST(PixelConversion, HalfFormatsRoundTripBitIdentical) {
    std::vector<ae::PixHalf> ae;
    std::vector<dv::PixHalf> dv;
    for (std::uint32_t h = 0; h < 65536; h += 4) {
        const auto p = [h](std::uint32_t k) { return static_cast<std::uint16_t>((h + k) & 0xFFFF); };
        // Exponent bits all set with a nonzero mantissa is a NaN. The infinities 0x7C00 and 0xFC00
        // have a zero mantissa and are multiples of 4, so they stay in the frame and must return
        // bit for bit.
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) {
            continue;  // NaN payloads are not preserved
        }
        ae.push_back({p(0), p(0), p(0), p(0)});
        dv.push_back({p(0), p(0), p(0), p(0)});
    }
    const auto aeBack = roundTrip(ae, PixelFormat::AE_HALF_ARGB);
    const auto dvBack = roundTrip(dv, PixelFormat::DV_HALF_RGBA);
    EXPECT_EQ(0, std::memcmp(aeBack.data(), ae.data(), ae.size() * sizeof(ae::PixHalf)));
    EXPECT_EQ(0, std::memcmp(dvBack.data(), dv.data(), dv.size() * sizeof(dv::PixHalf)));
}

TEST(PixelConversion, ChannelOrderIsMappedToRgba) {
    // Aggregate order is memory order, so 10 is alpha here. Four different numbers make any
    // misplaced channel visible, which a grey pixel would not.
    const ae::Pix8 argb{10, 20, 30, 40};
    dv::PixHalf gpu{};
    ASSERT_FALSE(convertToGPU(&argb, 4, &gpu, 1, 1, PixelFormat::AE_U8_ARGB));
    EXPECT_EQ(gpu.red, floatToHalf(20.0f / 255.0f));
    EXPECT_EQ(gpu.green, floatToHalf(30.0f / 255.0f));
    EXPECT_EQ(gpu.blue, floatToHalf(40.0f / 255.0f));
    EXPECT_EQ(gpu.alpha, floatToHalf(10.0f / 255.0f)) << "alpha lands in the fourth GPU channel";

    const dv::Pix16 rgba{1000, 2000, 3000, 4000};
    ASSERT_FALSE(convertToGPU(&rgba, 8, &gpu, 1, 1, PixelFormat::DV_U16_RGBA));
    EXPECT_EQ(gpu.red, floatToHalf(1000.0f / 65535.0f));
    EXPECT_EQ(gpu.alpha, floatToHalf(4000.0f / 65535.0f));

    ae::Pix16 back{};
    // Powers of two are exact in a half and times 32768, so the expected integers involve no
    // rounding: 0.5 gives 16384, 0.25 gives 8192, 0.125 gives 4096 and 1.0 gives full scale.
    const dv::PixHalf one{floatToHalf(0.5f), floatToHalf(0.25f), floatToHalf(0.125f), floatToHalf(1.0f)};
    ASSERT_FALSE(convertFromGPU(&one, &back, 8, 1, 1, PixelFormat::AE_U16_ARGB));
    EXPECT_EQ(back.alpha, 32768);
    EXPECT_EQ(back.red, 16384);
    EXPECT_EQ(back.green, 8192);
    EXPECT_EQ(back.blue, 4096);
}

// Each case breaks one precondition and keeps the others valid, so a refusal can be put down to
// that one. Both directions run on the same table and must return true with the destination bytes
// as they were.
TEST(PixelConversion, RefusedCallsLeaveTheDestinationUntouched) {
    constexpr int kWidth = 3;
    // Sixteen bytes a pixel is the size of four floats, the widest host pixel used here, so one
    // buffer serves every format in the table.
    const std::vector<std::uint8_t> host(kWidth * 16, 0x55);
    const std::vector<dv::PixHalf> gpuSrc(kWidth, dv::PixHalf{1, 2, 3, 4});
    // Format is a plain int so that numbers outside the enumeration can be cast in, and the sizes
    // are signed so that a negative width can be tried.
    struct Case {
        const char* what;
        int width, height;
        int format;
        std::size_t rowBytesShort;  // bytes missing from width x bytes per pixel
        bool nullSrc, nullDst;
    };
    const Case cases[] = {
        {"format 8", kWidth, 1, 8, 0, false, false},
        {"format 255", kWidth, 1, 255, 0, false, false},
        {"width 0", 0, 1, 0, 0, false, false},
        {"width -1", -1, 1, 4, 0, false, false},
        {"height 0", kWidth, 0, 3, 0, false, false},
        {"row bytes one short", kWidth, 1, 7, 1, false, false},
        {"row bytes short u8", kWidth, 1, 0, 1, false, false},
        {"null source", kWidth, 1, 1, 0, true, false},
        {"null destination", kWidth, 1, 5, 0, false, true},
    };
    for (const auto& c : cases) {
        const auto format = static_cast<PixelFormat>(c.format);
        // Where the format has no pixel size, 16 stands in. Row bytes are then 48, ample for three
        // pixels, and can't themselves be the cause of the refusal.
        const std::size_t bpp = pixelFormatBytes(format) == 0 ? 16 : pixelFormatBytes(format);
        // Built from kWidth and not from the case's own width, so that the zero and negative width
        // cases still pass a positive, sufficient row length.
        const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * bpp - c.rowBytesShort;

        std::vector<dv::PixHalf> gpu(kWidth, dv::PixHalf{0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA});
        const auto gpuBefore = gpu;
        EXPECT_TRUE(convertToGPU(c.nullSrc ? nullptr : host.data(), rowBytes,
                                 c.nullDst ? nullptr : gpu.data(), c.width, c.height, format))
            << c.what;
        EXPECT_EQ(0, std::memcmp(gpu.data(), gpuBefore.data(), gpu.size() * sizeof(dv::PixHalf))) << c.what;

        std::vector<std::uint8_t> out(kWidth * 16, 0xCC);
        const auto outBefore = out;
        EXPECT_TRUE(convertFromGPU(c.nullSrc ? nullptr : gpuSrc.data(), c.nullDst ? nullptr : out.data(),
                                   rowBytes, c.width, c.height, format))
            << c.what;
        EXPECT_EQ(out, outBefore) << c.what;
    }
}

// Row bytes are a signed stride carried in a size_t (the render function widens a host's signed
// row bytes with their sign). Strides whose length is shorter than a row of pixels, and frames
// whose last row lies further away than an address offset reaches, are refused before anything
// is read: accepting them would walk outside the frame.
TEST(PixelConversion, RowBytesThatCannotBeWalkedAreRefused) {
    constexpr int kWidth = 3;
    constexpr std::size_t kRow = kWidth * sizeof(dv::Pix32);
    // Unsigned subtraction wraps, which yields the two's complement bits of the negative stride:
    // negative(16) is 2^64 - 16, read back as -16.
    const auto negative = [](std::size_t length) { return std::size_t{0} - length; };
    struct Case {
        const char* what;
        std::size_t rowBytes;
        int height;
    };
    // A row is 3 * 16 = 48 bytes, so lengths 16 and 47 are too short, even for one row, where no
    // step is taken. With PTRDIFF_MAX / 2 and three rows, two steps reach 2^63 - 2, and a 48-byte
    // row starting there ends beyond PTRDIFF_MAX. The value 2^63 is the one signed stride whose
    // length has no positive counterpart. The shift needs a 64-bit size_t.
    const Case cases[] = {
        {"negative stride shorter than a row", negative(16), 2},
        {"negative stride one byte short", negative(kRow - 1), 2},
        {"negative stride one byte short, one row", negative(kRow - 1), 1},
        {"last row beyond an offset", static_cast<std::size_t>(PTRDIFF_MAX / 2), 3},
        {"last row beyond an offset, going down", negative(static_cast<std::size_t>(PTRDIFF_MAX / 2)), 3},
        {"the most negative stride, two rows", std::size_t{1} << 63, 2},
        {"the largest stride, two rows", static_cast<std::size_t>(PTRDIFF_MAX), 2},
    };
    // The host and GPU sources hold a single row although most cases claim two or three. That
    // relies on the refusal coming before any pixel is read or written, so don't add an acceptable
    // stride to the table without enlarging these buffers.
    const std::vector<std::uint8_t> host(kRow, 0x55);
    const std::vector<dv::PixHalf> gpuSrc(kWidth, dv::PixHalf{1, 2, 3, 4});
    for (const Case& c : cases) {
        std::vector<dv::PixHalf> gpu(kWidth * 3, dv::PixHalf{0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA});
        const auto gpuBefore = gpu;
        EXPECT_TRUE(
            convertToGPU(host.data(), c.rowBytes, gpu.data(), kWidth, c.height, PixelFormat::DV_F32_RGBA))
            << c.what;
        EXPECT_EQ(0, std::memcmp(gpu.data(), gpuBefore.data(), gpu.size() * sizeof(dv::PixHalf))) << c.what;

        std::vector<std::uint8_t> out(kRow, 0xCC);
        EXPECT_TRUE(
            convertFromGPU(gpuSrc.data(), out.data(), c.rowBytes, kWidth, c.height, PixelFormat::DV_F32_RGBA))
            << c.what;
        EXPECT_EQ(out, std::vector<std::uint8_t>(kRow, 0xCC)) << c.what;
    }
}

// A negative stride whose length holds a row walks the rows down in memory from the first one,
// as a bottom-up host frame lies, without touching its padding.
TEST(PixelConversion, ANegativeStrideWalksTheRowsDownInMemory) {
    constexpr int kWidth = 5;
    constexpr int kHeight = 4;
    // 5 * 4 + 7 = 27 bytes. An odd stride is possible because the channels are single bytes, and
    // it makes a stride rounded to whole pixels show up.
    constexpr std::size_t kStride = kWidth * sizeof(dv::Pix8) + 7;
    std::vector<std::uint8_t> host(kStride * kHeight, 0xEE);
    // Byte b of memory row r gets 40r + b. The largest is 3 * 40 + 19 = 139, so nothing wraps in a
    // byte, and with 20 pixel bytes a row no two pixel bytes in the frame are equal.
    for (int row = 0; row < kHeight; ++row) {  // memory order
        for (std::size_t b = 0; b < kWidth * sizeof(dv::Pix8); ++b) {
            host[static_cast<std::size_t>(row) * kStride + b] =
                static_cast<std::uint8_t>(static_cast<std::size_t>(row) * 40 + b);
        }
    }
    // Wraps to the bits of -27. The pointer passed along with it must address row 0, which is the
    // start of the highest row in memory and not the start of the allocation.
    const std::size_t rowBytes = std::size_t{0} - kStride;
    std::uint8_t* const first = host.data() + (kHeight - 1) * kStride;  // row 0 is the last in memory
    std::vector<dv::PixHalf> gpu(kWidth * kHeight);
    ASSERT_FALSE(convertToGPU(first, rowBytes, gpu.data(), kWidth, kHeight, PixelFormat::DV_U8_RGBA));
    for (int y = 0; y < kHeight; ++y) {
        // GPU row 0 comes from memory row 3, so its first red is 3 * 40 = 120, and GPU row 3
        // starts with 0. Red is the first byte of a pixel in this layout.
        const std::uint8_t expected = static_cast<std::uint8_t>((kHeight - 1 - y) * 40);
        EXPECT_EQ(gpu[static_cast<std::size_t>(y * kWidth)].red, floatToHalf(expected / 255.0f)) << y;
    }

    // Padding starts as 0xEE, as in the source frame, and pixel bytes start as zero. A pixel that
    // isn't written or a padding byte that is will both make the final whole-buffer comparison
    // fail.
    std::vector<std::uint8_t> back(host.size(), 0xEE);
    for (int row = 0; row < kHeight; ++row) {
        std::memset(back.data() + static_cast<std::size_t>(row) * kStride, 0, kWidth * sizeof(dv::Pix8));
    }
    ASSERT_FALSE(convertFromGPU(gpu.data(), back.data() + (kHeight - 1) * kStride, rowBytes, kWidth, kHeight,
                                PixelFormat::DV_U8_RGBA));
    EXPECT_EQ(back, host);  // every pixel in its place, every padding byte untouched
}

TEST(PixelConversion, RowPaddingIsNeverTouched) {
    for (int f = 0; f < 8; ++f) {
        const auto format = static_cast<PixelFormat>(f);
        for (const int width : {1, 5}) {
            const int height = 4;
            const std::size_t bpp = pixelFormatBytes(format);
            // Twelve is a multiple of 4, so every row start stays aligned for 16-bit and float
            // channels. Five 4-byte pixels, for example, give rows of 20 + 12 = 32 bytes.
            const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp + 12;  // keeps rows aligned
            std::vector<std::uint8_t> host(rowBytes * height, 0xEE);
            for (int y = 0; y < height; ++y) {
                std::memset(host.data() + static_cast<std::size_t>(y) * rowBytes, 0,
                            static_cast<std::size_t>(width) * bpp);
            }
            std::vector<dv::PixHalf> gpu(static_cast<std::size_t>(width * height));
            ASSERT_FALSE(convertToGPU(host.data(), rowBytes, gpu.data(), width, height, format));
            // One half replaces whatever was converted, so the way back writes known, nonzero
            // pixels. The encoding of 0.5 contains no 0xEE byte in any of the host formats, so a
            // write that spills into the padding can't go unnoticed.
            for (auto& p : gpu) {
                p = {floatToHalf(0.5f), floatToHalf(0.5f), floatToHalf(0.5f), floatToHalf(0.5f)};
            }
            ASSERT_FALSE(convertFromGPU(gpu.data(), host.data(), rowBytes, width, height, format));
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = host.data() + static_cast<std::size_t>(y) * rowBytes;
                for (std::size_t b = static_cast<std::size_t>(width) * bpp; b < rowBytes; ++b) {
                    ASSERT_EQ(row[b], 0xEE) << "format " << f << " width " << width << " row " << y;
                }
            }
        }
    }
}

// The row loop hands every pixel to the function exactly once, at the right addresses.
bool recordPosition(void* refcon, int x, int y, const std::uint32_t* in, std::uint32_t* out) {
    (void)refcon;
    *out = *in + static_cast<std::uint32_t>(x) * 1000u + static_cast<std::uint32_t>(y);
    return true;  // ignored
}

// The function adds 1000x + y to the source value 7. As y stays below 53, every position has its
// own result: x = 2, y = 5 gives 2012. A pixel computed from the wrong coordinates therefore can't
// match by chance.
TEST(IterateParallelRaw, VisitsEveryPixelOnceAtItsAddress) {
    const int width = 37;
    const int height = 53;
    // The pitches, counted in elements, differ from each other and from the width, so mixing up
    // source and destination pitch or using the width as a pitch is caught. The call takes them in
    // bytes, hence the factor 4.
    const std::size_t srcPitch = 40;
    const std::size_t dstPitch = 45;
    std::vector<std::uint32_t> src(srcPitch * height, 7);
    std::vector<std::uint32_t> dst(dstPitch * height, 0xFFFFFFFF);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // between the template arguments. The same applies to the other calls of this template below.
    EXPECT_FALSE((iterateParallelRaw<const std::uint32_t, std::uint32_t>(
        &recordPosition, nullptr, src.data(), srcPitch * 4, dst.data(), dstPitch * 4, width, height)));
    for (int y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < dstPitch; ++x) {
            const std::uint32_t v = dst[static_cast<std::size_t>(y) * dstPitch + x];
            if (x < static_cast<std::size_t>(width)) {
                ASSERT_EQ(v, 7 + x * 1000 + static_cast<std::uint32_t>(y));
            } else {
                ASSERT_EQ(v, 0xFFFFFFFFu);
            }
        }
    }
}

}  // namespace

// ---- The conversions against the per-pixel converters, and narrowing against its definition ----

namespace {

// Every half pattern once per channel, each channel shifted so that pixels mix patterns.
std::vector<dv::PixHalf> everyHalfPattern() {
    std::vector<dv::PixHalf> pixels(65536);
    for (std::uint32_t i = 0; i < 65536; ++i) {
        // Adding a constant modulo 65536 only reorders the patterns, so each channel still meets
        // all of them. At i = 65530 the channel shifted by 17 holds pattern 11.
        const auto p = [i](std::uint32_t shift) { return static_cast<std::uint16_t>((i + shift) & 0xFFFF); };
        pixels[i] = {p(0), p(4099), p(17), p(40000)};
    }
    return pixels;
}

// Float patterns: every 4096th pattern (every exponent, sign and exactly representable half,
// with the ties between them) and a prime-step sweep through the low bits; every half
// midpoint with its two neighbours; NaNs of both signs with every top-ten payload and low bits
// that are dropped; float subnormals; the boundaries of infinity, the subnormal halves and zero.
std::vector<float> floatSweep() {
    std::vector<float> values;
    // The counter has 64 bits because a 32-bit one could never exceed the limit and the loop would
    // not end. Narrowing drops 13 bits, so a step of 4096 = 2^12 lands alternately on a kept
    // pattern and on the midpoint after it.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4096) {
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 65521) {
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    // For 0x3C00 the midpoint is 1 + 2^-11, with the nearest floats on either side and the
    // negatives of all three. At the last step, 0x7BFF, the upper neighbour is infinity, so the
    // midpoint is infinity too and its neighbours are the largest finite float.
    for (std::uint32_t h = 0; h < 0x7C00; ++h) {
        const double mid = (referenceHalf(static_cast<std::uint16_t>(h)) +
                            referenceHalf(static_cast<std::uint16_t>(h + 1))) /
                           2.0;
        const auto m = static_cast<float>(mid);  // exact: 12 significant bits
        for (const float v : {m, std::nextafter(m, 0.0f), std::nextafter(m, 1e9f)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
        for (std::uint32_t top = 0; top < 1024; ++top) {
            // These fill the 13 bits that narrowing drops. With top = 0 and low = 1 the whole
            // payload is lost, and the result stays a NaN only because the quiet bit is set.
            for (const std::uint32_t low : {0u, 1u, 0x1000u, 0x1FFFu}) {
                if (top != 0 || low != 0) {  // all-zero payload is the infinity
                    values.push_back(std::bit_cast<float>(sign | 0x7F800000u | (top << 13) | low));
                }
            }
        }
    }
    // Bit patterns around each change of rule, added with both signs. For instance 0x477FF000 is
    // 65520, the first value that becomes infinity, and 0x33000000 is 2^-25, the tie between zero
    // and the smallest half.
    for (const std::uint32_t bits :
         {0x00000001u, 0x00000002u, 0x00400000u, 0x007FFFFFu, 0x00800000u, 0x33000000u, 0x33000001u,
          0x337FFFFFu, 0x33800000u, 0x387FFFFFu, 0x38800000u, 0x477FE000u, 0x477FEFFFu, 0x477FF000u,
          0x477FF001u, 0x7F7FFFFFu, 0x7F800000u}) {
        values.push_back(std::bit_cast<float>(bits));
        values.push_back(std::bit_cast<float>(bits | 0x80000000u));
    }
    return values;
}

// Binary16 narrowing from its definition: the nearest finite half (ties to the even pattern),
// an infinity from 65520 up, a quiet NaN keeping the sign and the top payload bits.
std::uint16_t referenceNarrow(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    if (std::isnan(value)) {
        // Setting 0x7E00 keeps the result a NaN even when the top ten payload bits are zero. A
        // float payload of 1 gives 0x7E00, where copying the bits alone would give the pattern of
        // infinity.
        return static_cast<std::uint16_t>(sign | 0x7E00u | ((bits >> 13) & 0x3FFu));
    }
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude >= 65520.0) {
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    // Positive half patterns increase with their values, so the pattern can be found by bisection.
    // The wanted one stays within [lo, hi] throughout, and the cut at 65520 above keeps the
    // infinity pattern out of the search.
    std::uint32_t lo = 0;
    std::uint32_t hi = 0x7BFF;  // largest finite half
    while (lo < hi) {           // the smallest pattern whose value is >= magnitude
        const std::uint32_t mid = (lo + hi) / 2;
        if (referenceHalf(static_cast<std::uint16_t>(mid)) < magnitude) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    std::uint32_t best = lo;
    // The search gives the neighbour at or above, so the one below has to be compared too. For 1 +
    // 2^-11 it stops at 0x3C01. Both distances are 2^-11 and 0x3C00 is even, so that one is taken.
    // Between 65504 and 65520 no finite half lies above; `above` is then negative and 0x7BFF
    // stays.
    if (lo > 0) {
        const double above = referenceHalf(static_cast<std::uint16_t>(lo)) - magnitude;
        const double below = magnitude - referenceHalf(static_cast<std::uint16_t>(lo - 1));
        if (below < above || (below == above && ((lo - 1) & 1u) == 0)) {
            best = lo - 1;
        }
    }
    return static_cast<std::uint16_t>(sign | best);
}

// The conversions' results for a frame beside the per-pixel converter's, through the row loop.
template <class Host>
void expectSameAsPixelCaster(const std::vector<Host>& host, PixelFormat format) {
    // The host vector is taken as a single row, so its length must fit an int. An ASSERT that
    // fails returns from this helper only, and the caller goes on to the next format.
    const int width = static_cast<int>(host.size());
    const std::size_t hostBytes = host.size() * sizeof(Host);

    std::vector<dv::PixHalf> fast(host.size());
    std::vector<dv::PixHalf> reference(host.size());
    ASSERT_FALSE(convertToGPU(host.data(), hostBytes, fast.data(), width, 1, format));
    ASSERT_FALSE(
        (iterateParallelRaw<Host, dv::PixHalf>(&PixelCaster<Host, dv::PixHalf>::convert, nullptr, host.data(),
                                               hostBytes, reference.data(), reference.size() * 8, width, 1)));
    // Pixels are compared as bytes, because a comparison of values would reject equal NaNs and
    // accept zeros of different sign.
    for (std::size_t i = 0; i < host.size(); ++i) {
        ASSERT_EQ(0, std::memcmp(&fast[i], &reference[i], sizeof(dv::PixHalf)))
            << pixelFormatName(format) << " to GPU, pixel " << i;
    }

    // The way back doesn't reuse the pixels just converted. It starts from every half pattern, so
    // NaNs, infinities, negatives and values above 1 reach each host format.
    const auto gpu = everyHalfPattern();
    std::vector<Host> fastBack(gpu.size());
    std::vector<Host> referenceBack(gpu.size());
    const std::size_t backBytes = gpu.size() * sizeof(Host);
    ASSERT_FALSE(
        convertFromGPU(gpu.data(), fastBack.data(), backBytes, static_cast<int>(gpu.size()), 1, format));
    ASSERT_FALSE((iterateParallelRaw<dv::PixHalf, Host>(&PixelCaster<dv::PixHalf, Host>::convert, nullptr,
                                                        gpu.data(), gpu.size() * 8, referenceBack.data(),
                                                        backBytes, static_cast<int>(gpu.size()), 1)));
    for (std::size_t i = 0; i < gpu.size(); ++i) {
        ASSERT_EQ(0, std::memcmp(&fastBack[i], &referenceBack[i], sizeof(Host)))
            << pixelFormatName(format) << " from GPU, half pattern " << i;
    }
}

// Every value of a channel type in every channel, shifted per channel.
template <class Host, class Channel>
std::vector<Host> everyChannelValue(std::uint32_t count) {
    std::vector<Host> pixels(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // `count` has to be the number of values of Channel, 256 or 65536, for each channel to run
        // through all of them once. The channels are assigned by name, so the same code fits both
        // channel orders.
        const auto c = [i, count](std::uint32_t shift) { return static_cast<Channel>((i + shift) % count); };
        pixels[i].red = c(0);
        pixels[i].green = c(3);
        pixels[i].blue = c(count / 2);
        pixels[i].alpha = c(count - 1);
    }
    return pixels;
}

template <class Host>
std::vector<Host> floatPixels() {
    const auto values = floatSweep();
    std::vector<Host> pixels(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The offsets wrap at the end of the sweep, so every value visits all four channels, each
        // time beside different neighbours. A channel that leaks into the next can't hide behind
        // equal numbers.
        pixels[i] = {values[i], values[(i + 1) % values.size()], values[(i + 7) % values.size()],
                     values[(i + 101) % values.size()]};
    }
    return pixels;
}

}  // namespace

TEST(HalfNarrowing, MatchesTheDefinitionOverAFloatSweep) {
    for (const float v : floatSweep()) {
        ASSERT_EQ(floatToHalf(v), referenceNarrow(v)) << std::hex << std::bit_cast<std::uint32_t>(v);
    }
}

TEST(PixelConversion, EveryFormatMatchesItsPixelCaster) {
    expectSameAsPixelCaster(everyChannelValue<ae::Pix8, std::uint8_t>(256), PixelFormat::AE_U8_ARGB);
    expectSameAsPixelCaster(everyChannelValue<dv::Pix8, std::uint8_t>(256), PixelFormat::DV_U8_RGBA);
    expectSameAsPixelCaster(everyChannelValue<ae::Pix16, std::uint16_t>(65536), PixelFormat::AE_U16_ARGB);
    expectSameAsPixelCaster(everyChannelValue<dv::Pix16, std::uint16_t>(65536), PixelFormat::DV_U16_RGBA);
    expectSameAsPixelCaster(everyChannelValue<ae::PixHalf, std::uint16_t>(65536), PixelFormat::AE_HALF_ARGB);
    expectSameAsPixelCaster(everyChannelValue<dv::PixHalf, std::uint16_t>(65536), PixelFormat::DV_HALF_RGBA);
    expectSameAsPixelCaster(floatPixels<ae::Pix32>(), PixelFormat::AE_F32_ARGB);
    expectSameAsPixelCaster(floatPixels<dv::Pix32>(), PixelFormat::DV_F32_RGBA);
}

// ---- The float row kernels: every set this CPU has against the per-pixel converters ----

namespace {

using fringelux::detail::HalfRowKernels;

// Row widths around the vector body (four pixels a step) and its scalar tail.
constexpr int kRowWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 16, 31, 33, 1000};

// What `PixelCaster` makes of every pixel.
template <class Src, class Dst>
std::vector<Dst> casterResults(const std::vector<Src>& pixels) {
    std::vector<Dst> results(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The refcon is null and the position 0, 0 for every pixel, so the expected result depends
        // on the pixel alone. The const_cast is needed because `convert` takes its source through
        // a non-const pointer.
        PixelCaster<Src, Dst>::convert(nullptr, 0, 0, const_cast<Src*>(&pixels[i]), &results[i]);
    }
    return results;
}

// Runs `kernel` over `pixels` cut into rows of `width` (the last one shorter), each row written
// into a buffer with a guard pixel after it, and expects the caster's bits with every guard intact.
template <class Src, class Dst>
void expectKernelRows(void (*kernel)(const Src*, Dst*, int), const std::vector<Src>& pixels,
                      const std::vector<Dst>& expected, int width, const char* what) {
    // The guard is set as raw bytes and compared as raw bytes, so it works for any pixel type,
    // whatever number the pattern would mean in it.
    Dst guard;
    std::memset(&guard, 0xA5, sizeof guard);
    std::vector<Dst> row(static_cast<std::size_t>(width) + 1);
    for (std::size_t start = 0; start < pixels.size(); start += static_cast<std::size_t>(width)) {
        // The last row takes what is left: 256 pixels at width 7 make 36 full rows and one of 4,
        // and at width 1000 they make a single row of 256.
        const auto count =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(width), pixels.size() - start));
        // Refilled before each call, so pixels left from the previous row can't pass for output of
        // this one, and the slot right after a shorter last row holds the guard again.
        std::fill(row.begin(), row.end(), guard);
        kernel(pixels.data() + start, row.data(), count);
        for (int x = 0; x < count; ++x) {
            ASSERT_EQ(0, std::memcmp(&row[static_cast<std::size_t>(x)],
                                     &expected[start + static_cast<std::size_t>(x)], sizeof(Dst)))
                << what << ", width " << width << ", pixel " << start + static_cast<std::size_t>(x);
        }
        ASSERT_EQ(0, std::memcmp(&row[static_cast<std::size_t>(count)], &guard, sizeof(Dst)))
            << what << ", width " << width << ": written past the row";
    }
}

// A kernel against the caster at every row width.
template <class Src, class Dst>
void expectKernelMatchesPixelCaster(void (*kernel)(const Src*, Dst*, int), const std::vector<Src>& pixels,
                                    const char* what) {
    // The expected pixels don't depend on how the input is cut into rows, so they are computed
    // once. Dst must be named since no argument of casterResults mentions it.
    const auto expected = casterResults<Src, Dst>(pixels);
    for (const int width : kRowWidths) {
        expectKernelRows(kernel, pixels, expected, width, what);
    }
}

// Every kernel of a set: integer formats over every channel value, floats over the float sweep
// (into the GPU), every half pattern (out of it, NaNs, infinities and negatives included).
void expectSetMatchesPixelCaster(const HalfRowKernels& kernels) {
    expectKernelMatchesPixelCaster(kernels.ae8IntoGpu, everyChannelValue<ae::Pix8, std::uint8_t>(256),
                                   "AE_U8_ARGB to GPU");
    expectKernelMatchesPixelCaster(kernels.dv8IntoGpu, everyChannelValue<dv::Pix8, std::uint8_t>(256),
                                   "DV_U8_RGBA to GPU");
    expectKernelMatchesPixelCaster(kernels.ae16IntoGpu, everyChannelValue<ae::Pix16, std::uint16_t>(65536),
                                   "AE_U16_ARGB to GPU");
    expectKernelMatchesPixelCaster(kernels.dv16IntoGpu, everyChannelValue<dv::Pix16, std::uint16_t>(65536),
                                   "DV_U16_RGBA to GPU");
    expectKernelMatchesPixelCaster(kernels.ae32IntoGpu, floatPixels<ae::Pix32>(), "AE_F32_ARGB to GPU");
    expectKernelMatchesPixelCaster(kernels.dv32IntoGpu, floatPixels<dv::Pix32>(), "DV_F32_RGBA to GPU");
    expectKernelMatchesPixelCaster(kernels.gpuIntoAe8, everyHalfPattern(), "GPU to AE_U8_ARGB");
    expectKernelMatchesPixelCaster(kernels.gpuIntoDv8, everyHalfPattern(), "GPU to DV_U8_RGBA");
    expectKernelMatchesPixelCaster(kernels.gpuIntoAe16, everyHalfPattern(), "GPU to AE_U16_ARGB");
    expectKernelMatchesPixelCaster(kernels.gpuIntoDv16, everyHalfPattern(), "GPU to DV_U16_RGBA");
    expectKernelMatchesPixelCaster(kernels.gpuIntoAe32, everyHalfPattern(), "GPU to AE_F32_ARGB");
    expectKernelMatchesPixelCaster(kernels.gpuIntoDv32, everyHalfPattern(), "GPU to DV_F32_RGBA");
}

// The kernel sets of this CPU: the scalar one always, the hardware one where there is one.
class HalfRowKernelSet : public ::testing::TestWithParam<bool> {
protected:
    const HalfRowKernels* kernels() const {
        // Null when the parameter asks for the hardware set and the CPU has none. Tests must check
        // for that before dereferencing; the scalar set is returned by address and is never null.
        return GetParam() ? fringelux::detail::hardwareHalfRows() : &fringelux::detail::scalarHalfRows();
    }
};

// Puts the thread into flush-to-zero, denormals-are-zero and round-toward-zero, as a host's
// render thread may be, and restores it afterwards.
class HostFloatingPointModes {
public:
    // The rounding mode is saved before it is changed. On x86-64 the control register is read
    // after that change, so csr_ already holds round-toward-zero but not yet the two denormal
    // bits.
    HostFloatingPointModes() : rounding_(std::fegetround()) {
        std::fesetround(FE_TOWARDZERO);
#if defined(__x86_64__)
        csr_ = _mm_getcsr();
        _mm_setcsr(csr_ | 0x8040u);  // FTZ | DAZ
#endif
    }
    ~HostFloatingPointModes() {
#if defined(__x86_64__)
        // This has to come before fesetround. The saved register still contains round-toward-zero,
        // so writing it last would leave the thread in that mode.
        _mm_setcsr(csr_);
#endif
        std::fesetround(rounding_);
    }
    // The rounding mode, and on x86 the control and status register.
    std::pair<int, unsigned> state() const {
#if defined(__x86_64__)
        // The register also holds the sticky exception flags, so two equal states mean that no new
        // flag was left raised either, not just that the modes are the same.
        return {std::fegetround(), _mm_getcsr()};
#else
        return {std::fegetround(), 0u};
#endif
    }
    // A copy would restore the modes a second time from its own destructor, possibly after someone
    // else had changed them.
    HostFloatingPointModes(const HostFloatingPointModes&) = delete;
    HostFloatingPointModes& operator=(const HostFloatingPointModes&) = delete;

private:
    int rounding_;
#if defined(__x86_64__)
    unsigned csr_ = 0;
#endif
};

}  // namespace

TEST_P(HalfRowKernelSet, MatchesPixelCasterAtEveryRowWidth) {
    if (kernels() == nullptr) {
        GTEST_SKIP() << "this CPU has no vector half conversions";
    }
    expectSetMatchesPixelCaster(*kernels());
}

TEST_P(HalfRowKernelSet, IgnoresTheThreadsFloatingPointModes) {
    if (kernels() == nullptr) {
        GTEST_SKIP() << "this CPU has no vector half conversions";
    }
    // The expected bits come from the caster in the default modes; the kernels then run in the
    // host's, which they leave as they were.
    const auto u8 = everyChannelValue<dv::Pix8, std::uint8_t>(256);
    const auto u16 = everyChannelValue<dv::Pix16, std::uint16_t>(65536);
    const auto floats = floatPixels<dv::Pix32>();
    const auto halves = everyHalfPattern();
    const auto u8Into = casterResults<dv::Pix8, dv::PixHalf>(u8);
    const auto u16Into = casterResults<dv::Pix16, dv::PixHalf>(u16);
    const auto floatsInto = casterResults<dv::Pix32, dv::PixHalf>(floats);
    const auto halvesOut = casterResults<dv::PixHalf, ae::Pix32>(halves);
    const auto halvesOut8 = casterResults<dv::PixHalf, ae::Pix8>(halves);
    const auto halvesOut16 = casterResults<dv::PixHalf, dv::Pix16>(halves);
    // Everything from here to the end of the test runs in the changed modes, so the expected
    // results must be computed above this line. The row comparisons are byte-wise and unaffected
    // by denormals being read as zero.
    const HostFloatingPointModes modes;
    const auto before = modes.state();
    // With four pixels a step, width 9 is two steps and one pixel for the tail, while 1000 is 250
    // steps without a tail, so both code paths run in these modes.
    for (const int width : {9, 1000}) {
        expectKernelRows(kernels()->dv8IntoGpu, u8, u8Into, width, "DV_U8_RGBA to GPU");
        expectKernelRows(kernels()->dv16IntoGpu, u16, u16Into, width, "DV_U16_RGBA to GPU");
        expectKernelRows(kernels()->dv32IntoGpu, floats, floatsInto, width, "DV_F32_RGBA to GPU");
        expectKernelRows(kernels()->gpuIntoAe32, halves, halvesOut, width, "GPU to AE_F32_ARGB");
        expectKernelRows(kernels()->gpuIntoAe8, halves, halvesOut8, width, "GPU to AE_U8_ARGB");
        expectKernelRows(kernels()->gpuIntoDv16, halves, halvesOut16, width, "GPU to DV_U16_RGBA");
    }
    EXPECT_EQ(modes.state(), before) << "the thread's floating-point state changed";
}

// The parameter chooses the kernel set, false for scalar and true for hardware, and the lambda
// turns it into the test name's suffix. Names must differ between parameters.
INSTANTIATE_TEST_SUITE_P(Kernels, HalfRowKernelSet, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Hardware" : "Scalar");
                         });

// A host may keep the SSE unit in modes of its own (here rounding toward zero, flush-to-zero,
// denormals-are-zero) while the x87 unit stays at its defaults. The first conversion of each
// integer format fills that format's tables in the default modes and must give the thread every
// SSE mode back. The conversions run in a freshly started child, where no table is filled yet.
TEST(PixelConversion, FillingTheTablesLeavesTheThreadsSseModesAsFound) {
#if defined(__x86_64__)
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // whatever tables earlier tests in this process had already filled, and the first-use path
    // would not run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 4 if a conversion failed, otherwise a sum of 1, 2
    // and 8 for the conversions after which the register differed. Code 3 would mean the first
    // two. Setting the register directly leaves the x87 unit alone, which fesetround would not.
    EXPECT_EXIT(
        {
            const unsigned host = _mm_getcsr() | 0x6000u | 0x8040u;
            _mm_setcsr(host);
            constexpr int kWidth = 5;
            constexpr int kHeight = 2;
            std::vector<dv::PixHalf> gpu(kWidth * kHeight);
            std::vector<ae::Pix16> ae16(kWidth * kHeight, ae::Pix16{32768, 100, 2000, 30000});
            std::vector<dv::Pix16> dv16(kWidth * kHeight, dv::Pix16{100, 2000, 30000, 65535});
            std::vector<dv::Pix8> dv8(kWidth * kHeight, dv::Pix8{10, 20, 30, 255});
            bool failed = convertToGPU(ae16.data(), kWidth * sizeof(ae::Pix16), gpu.data(), kWidth, kHeight,
                                       PixelFormat::AE_U16_ARGB);
            const bool aeKept = _mm_getcsr() == host;
            failed |= convertToGPU(dv16.data(), kWidth * sizeof(dv::Pix16), gpu.data(), kWidth, kHeight,
                                   PixelFormat::DV_U16_RGBA);
            const bool dv16Kept = _mm_getcsr() == host;
            failed |= convertFromGPU(gpu.data(), dv8.data(), kWidth * sizeof(dv::Pix8), kWidth, kHeight,
                                     PixelFormat::DV_U8_RGBA);
            const bool dv8Kept = _mm_getcsr() == host;
            std::exit(failed ? 4 : (aeKept ? 0 : 1) | (dv16Kept ? 0 : 2) | (dv8Kept ? 0 : 8));
        },
        ::testing::ExitedWithCode(0), "");
#else
    GTEST_SKIP() << "the SSE modes exist on x86-64 only";
#endif
}

TEST(HalfRowKernels, TheConversionsUseTheHardwareSetWhereThereIsOne) {
    const HalfRowKernels* hardware = fringelux::detail::hardwareHalfRows();
    // Compares addresses, so the set in use must be the very object returned by one of the two
    // functions and not an equal copy.
    EXPECT_EQ(&fringelux::detail::halfRows(),
              hardware != nullptr ? hardware : &fringelux::detail::scalarHalfRows());
}

// Whole float frames through the conversions, rows padded, at widths around the vector body.
TEST(PixelConversion, FloatFramesMatchPixelCasterAtEveryWidth) {
    // Host can't be deduced from the format argument, which is why the calls at the end name it
    // through `template operator()`. A failing ASSERT leaves only the lambda, so the second format
    // is still checked.
    const auto check = []<class Host>(PixelFormat format) {
        const auto values = floatPixels<Host>();
        for (const int width : {1, 7, 8, 9, 31}) {
            const int height = 5;
            // Three extra pixels at the end of each host row, while the GPU array stays tightly
            // packed. The two sides therefore have different pitches, and taking one for the other
            // shifts every row after the first.
            const std::size_t hostPitch = static_cast<std::size_t>(width) + 3;  // in pixels
            std::vector<Host> host(hostPitch * height);
            for (std::size_t i = 0; i < host.size(); ++i) {
                host[i] = values[(i * 37) % values.size()];
            }
            const std::size_t pixels = static_cast<std::size_t>(width) * height;
            std::vector<dv::PixHalf> fast(pixels);
            std::vector<dv::PixHalf> reference(pixels);
            ASSERT_FALSE(
                convertToGPU(host.data(), hostPitch * sizeof(Host), fast.data(), width, height, format));
            ASSERT_FALSE((iterateParallelRaw<Host, dv::PixHalf>(
                &PixelCaster<Host, dv::PixHalf>::convert, nullptr, host.data(), hostPitch * sizeof(Host),
                reference.data(), static_cast<std::size_t>(width) * 8, width, height)));
            ASSERT_EQ(0, std::memcmp(fast.data(), reference.data(), pixels * sizeof(dv::PixHalf)))
                << pixelFormatName(format) << " to GPU, width " << width;

            // Both results start as copies of the host frame, so their padding pixels are equal
            // beforehand. The comparison spans the whole buffer, and a write into the padding by
            // just one of the two paths makes it fail.
            std::vector<Host> back = host;
            std::vector<Host> referenceBack = host;
            ASSERT_FALSE(
                convertFromGPU(fast.data(), back.data(), hostPitch * sizeof(Host), width, height, format));
            ASSERT_FALSE((iterateParallelRaw<dv::PixHalf, Host>(
                &PixelCaster<dv::PixHalf, Host>::convert, nullptr, fast.data(),
                static_cast<std::size_t>(width) * 8, referenceBack.data(), hostPitch * sizeof(Host), width,
                height)));
            ASSERT_EQ(0, std::memcmp(back.data(), referenceBack.data(), host.size() * sizeof(Host)))
                << pixelFormatName(format) << " from GPU, width " << width;
        }
    };
    check.template operator()<ae::Pix32>(PixelFormat::AE_F32_ARGB);
    check.template operator()<dv::Pix32>(PixelFormat::DV_F32_RGBA);
}
