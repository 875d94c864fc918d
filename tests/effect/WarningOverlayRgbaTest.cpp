// The warning overlay on every pixel layout through the SimpleWorld form: the OpenFX RGBA layouts
// (8-bit, 16-bit, half, float) draw the same plate and text as the After Effects layouts, in their
// own channel order and range; bottom-up rows (negative stride) draw upright; padding and unknown
// formats are left alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "Half.h"
#include "PixelFormat.h"
#include "Pixels.h"
#include "SimpleWorld.h"
#include "WarningOverlay.h"

namespace {

using fringelux::applyWarningOverlay;
using fringelux::SimpleWorld;

// The longest line has 24 characters. At scale 2 that is 24 x 12 = 288 columns, which fits the
// 420-wide plate, so no line is cut on the test image.
const std::vector<std::string> kLines = {"FRAME SIZE NOT SUPPORTED", "8193X120 > MAX 8192",
                                         "REDUCE FRAME SIZE"};
constexpr int kW = 400;
constexpr int kH = 300;
// Makes the stride differ from width times pixel size: an 8-bit row holds 1600 pixel bytes and is
// 1612 long. For 8- and 16-byte pixels, 12 bytes is not a whole number of pixels, so rows must be
// stepped in bytes.
constexpr std::size_t kPadding = 12;

// Host memory of one layout, every pixel set to red 0.6, green 0.3, blue 0.9, alpha 0.8.
struct Image {
    PixelFormat format;
    // Distance between row starts in bytes, padding included; positive here, since the buffer
    // itself is stored top-down.
    std::size_t rowBytes;
    std::vector<std::uint8_t> bytes;

    // The member order matters: rowBytes is computed from the format and then sizes the buffer.
    // The buffer starts as 0xEE throughout and set() overwrites the pixels, so the padding keeps
    // 0xEE as a marker for paddingIntact().
    explicit Image(PixelFormat f)
        : format(f), rowBytes(kW * pixelFormatBytes(f) + kPadding), bytes(rowBytes * kH, 0xEE) {
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                set(x, y, {0.6, 0.3, 0.9, 0.8});
            }
        }
    }
    std::uint8_t* pixel(int x, int y) {
        return bytes.data() + static_cast<std::size_t>(y) * rowBytes +
               static_cast<std::size_t>(x) * pixelFormatBytes(format);
    }
    // The cast lets both overloads share one address formula; nothing is written through it.
    const std::uint8_t* pixel(int x, int y) const { return const_cast<Image*>(this)->pixel(x, y); }

    // Channel positions of red, green, blue, alpha in this layout.
    std::array<int, 4> order() const {
        // Formats numbered below 4 store alpha first, so red sits at position 1 and alpha at 0;
        // the others store red first. set() and get() both go through this table, so tests can
        // speak of RGBA whatever the layout.
        return static_cast<int>(format) < 4 ? std::array<int, 4>{1, 2, 3, 0} : std::array<int, 4>{0, 1, 2, 3};
    }
    void set(int x, int y, std::array<double, 4> rgba) {
        for (int c = 0; c < 4; ++c) {
            setChannel(pixel(x, y), order()[static_cast<std::size_t>(c)], rgba[static_cast<std::size_t>(c)]);
        }
    }
    // The inverse of set(): returns channels in RGBA order, scaled so that full intensity is 1.0,
    // which makes images of different layouts directly comparable.
    std::array<double, 4> get(int x, int y) const {
        std::array<double, 4> rgba{};
        for (int c = 0; c < 4; ++c) {
            rgba[static_cast<std::size_t>(c)] = channel(pixel(x, y), order()[static_cast<std::size_t>(c)]);
        }
        return rgba;
    }
    // The 16-bit After Effects range is 0..32768, the OpenFX one 0..65535.
    double range16() const { return format == PixelFormat::AE_U16_ARGB ? 32768.0 : 65535.0; }
    void setChannel(std::uint8_t* p, int i, double v) {
        switch (pixelFormatBytes(format)) {
            case 4:
                // Rounds to the nearest step: red 0.6 becomes 153.
                p[i] = static_cast<std::uint8_t>(std::lround(v * 255.0));
                break;
            case 8: {
                // Half and 16-bit integer pixels both take 8 bytes, so the size cannot tell them
                // apart and the format has to.
                const bool isHalf =
                    format == PixelFormat::AE_HALF_ARGB || format == PixelFormat::DV_HALF_RGBA;
                // The same value gives different integers per range: 0.6 is stored as 19661 of
                // 32768 or as 39321 of 65535.
                const std::uint16_t u = isHalf ? fringelux::half::floatToHalf(static_cast<float>(v))
                                               : static_cast<std::uint16_t>(std::lround(v * range16()));
                // Copying the bytes avoids treating the byte buffer as an array of another type.
                std::memcpy(p + 2 * i, &u, 2);
                break;
            }
            default: {
                const auto f = static_cast<float>(v);
                std::memcpy(p + 4 * i, &f, 4);
            }
        }
    }
    double channel(const std::uint8_t* p, int i) const {
        switch (pixelFormatBytes(format)) {
            case 4:
                return p[i] / 255.0;
            case 8: {
                std::uint16_t u = 0;
                std::memcpy(&u, p + 2 * i, 2);
                const bool isHalf =
                    format == PixelFormat::AE_HALF_ARGB || format == PixelFormat::DV_HALF_RGBA;
                // Must mirror setChannel(): a different range here would show up as a false
                // difference between layouts.
                return isHalf ? static_cast<double>(fringelux::half::halfToFloat(u)) : u / range16();
            }
            default: {
                float f = 0.0f;
                std::memcpy(&f, p + 4 * i, 4);
                return static_cast<double>(f);
            }
        }
    }
    // The returned world borrows the buffer, so the Image must outlive it. A test may change the
    // copy's pointer, stride or size without touching the Image.
    SimpleWorld world() { return {kW, kH, static_cast<std::int32_t>(rowBytes), bytes.data(), 0, 0}; }
    // Looks at the bytes from the end of the last pixel up to the stride in each row; a drawing
    // loop that ran past the right edge would have changed them.
    bool paddingIntact() const {
        for (int y = 0; y < kH; ++y) {
            for (std::size_t b = kW * pixelFormatBytes(format); b < rowBytes; ++b) {
                if (bytes[static_cast<std::size_t>(y) * rowBytes + b] != 0xEE) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Works on the decoded values of get(), so the two images may differ in layout. The result is the
// worst single channel, alpha included.
double largestDifference(const Image& a, const Image& b) {
    double largest = 0.0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const auto pa = a.get(x, y);
            const auto pb = b.get(x, y);
            for (std::size_t c = 0; c < 4; ++c) {
                largest = std::max(largest, std::fabs(pa[c] - pb[c]));
            }
        }
    }
    return largest;
}

// An After Effects image of `format` drawn through the After Effects entry.
Image drawnAsAfterEffects(PixelFormat format, int hostFormat) {
    // The caller has to pass a hostFormat that describes the same layout as format: one sizes the
    // buffer, the other tells the overlay how to read it.
    Image image(format);
    PF_LayerDef layer{};
    // The layer's data pointer has the 8-bit pixel type whatever the depth, hence the cast.
    layer.data = reinterpret_cast<PF_Pixel8*>(image.bytes.data());
    layer.rowbytes = static_cast<A_long>(image.rowBytes);
    layer.width = kW;
    layer.height = kH;
    applyWarningOverlay(&layer, hostFormat, kLines);
    return image;
}

// The float image: the reference picture.
Image aeFloatReference() {
    return drawnAsAfterEffects(PixelFormat::AE_F32_ARGB, PF_PixelFormat_ARGB128);
}

TEST(WarningOverlayLayouts, every_layout_draws_the_same_picture) {
    // The reference comes through the layer entry while the cases below use the SimpleWorld form,
    // so the AE_F32_ARGB case also compares the two entries with each other.
    const Image reference = aeFloatReference();
    struct Case {
        PixelFormat format;
        double tolerance;
    };
    // Float is exact; 16-bit and half differ only by their quantisation. (The 8-bit palette has
    // colours of its own; the next test compares the two 8-bit layouts.)
    const Case cases[] = {
        {PixelFormat::DV_F32_RGBA, 0.0},   {PixelFormat::DV_U16_RGBA, 1e-4},
        {PixelFormat::DV_HALF_RGBA, 1e-3}, {PixelFormat::AE_U16_ARGB, 1e-4},
        {PixelFormat::AE_HALF_ARGB, 1e-3}, {PixelFormat::AE_F32_ARGB, 0.0},
    };
    for (const Case& c : cases) {
        Image image(c.format);
        applyWarningOverlay(image.world(), c.format, kLines);
        EXPECT_LE(largestDifference(image, reference), c.tolerance) << pixelFormatName(c.format);
        EXPECT_TRUE(image.paddingIntact()) << pixelFormatName(c.format);
    }
    // Something was drawn: the accent band at the plate's top row, dimmed pixels outside.
    const auto accent = reference.get(200, 102);
    EXPECT_FLOAT_EQ(static_cast<float>(accent[1]), 0.43f);
    EXPECT_NEAR(reference.get(5, 5)[0], 0.6 * 0.45, 1e-6);
    EXPECT_NEAR(reference.get(5, 5)[3], 0.8, 1e-6);
}

TEST(WarningOverlayLayouts, eight_bit_rgba_matches_the_after_effects_overlay_exactly) {
    const Image ae = drawnAsAfterEffects(PixelFormat::AE_U8_ARGB, PF_PixelFormat_ARGB32);
    Image rgba(PixelFormat::DV_U8_RGBA);
    applyWarningOverlay(rgba.world(), PixelFormat::DV_U8_RGBA, kLines);
    // Both images decode by dividing by 255, so a difference of zero means equal channel bytes.
    EXPECT_EQ(largestDifference(ae, rgba), 0.0);
}

TEST(WarningOverlayLayouts, bottom_up_rows_draw_the_picture_upright) {
    Image topDown(PixelFormat::DV_HALF_RGBA);
    applyWarningOverlay(topDown.world(), PixelFormat::DV_HALF_RGBA, kLines);
    Image bottomUp(PixelFormat::DV_HALF_RGBA);
    SimpleWorld world = bottomUp.world();
    // Image row 0 is the last row in memory, so data points at its first byte, 299 x 3212 = 960388
    // bytes in, and the negated stride walks back towards the start of the buffer.
    world.data = bottomUp.bytes.data() + (kH - 1) * bottomUp.rowBytes;
    world.rowBytes = -world.rowBytes;
    applyWarningOverlay(world, PixelFormat::DV_HALF_RGBA, kLines);
    double largest = 0.0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const auto a = topDown.get(x, y);
            // Undoes the flip: row 0 of the top-down image is compared with memory row 299 of the
            // other.
            const auto b = bottomUp.get(x, kH - 1 - y);
            for (std::size_t c = 0; c < 4; ++c) {
                largest = std::max(largest, std::fabs(a[c] - b[c]));
            }
        }
    }
    EXPECT_EQ(largest, 0.0);
    // The padding still follows each row's pixels in memory, even though the rows are visited
    // backwards.
    EXPECT_TRUE(bottomUp.paddingIntact());
}

TEST(WarningOverlayLayouts, an_unknown_format_or_missing_pixels_are_left_alone) {
    Image image(PixelFormat::DV_F32_RGBA);
    // Holds the whole buffer, so the comparisons below cover the padding as well as the pixels.
    const std::vector<std::uint8_t> before = image.bytes;
    applyWarningOverlay(image.world(), static_cast<PixelFormat>(8), kLines);
    EXPECT_EQ(image.bytes, before);
    // Each remaining call breaks one condition at a time: first no data with a valid size, then
    // valid data with a width of zero. Both must return without drawing.
    SimpleWorld empty = image.world();
    empty.data = nullptr;
    applyWarningOverlay(empty, PixelFormat::DV_F32_RGBA, kLines);
    empty = image.world();
    empty.width = 0;
    applyWarningOverlay(empty, PixelFormat::DV_F32_RGBA, kLines);
    EXPECT_EQ(image.bytes, before);
}

}  // namespace
