// The test host's Drawbot rasteriser: shapes, image layouts, text, accounting and failure knobs.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <vector>

#include "DrawbotHost.h"
#include "TempDir.h"

namespace {

using aehost::DrawbotHost;
using aehost::DrawbotKind;

// Fetches the two references that the suite calls below need. The checks are EXPECT, not ASSERT,
// because a fatal assertion returns from its function and cannot be used in a constructor; after a
// failure the reference stays null and the test goes on.
struct Suites {
    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;

    explicit Suites(const DrawbotHost& host) {
        EXPECT_EQ(DrawbotHost::drawSuite()->GetSupplier(host.drawRef(), &supplier), 0);
        EXPECT_EQ(DrawbotHost::drawSuite()->GetSurface(host.drawRef(), &surface), 0);
    }
};

// Pen, brush, font, image and path references are distinct types, but ReleaseObject takes one
// common type. Going through void* lets the tests pass any of them without a cast at each call.
DRAWBOT_ObjectRef object(void* ref) {
    return static_cast<DRAWBOT_ObjectRef>(ref);
}

TEST(DrawbotHost, FillsARectanglePathWithItsBrushColour) {
    DrawbotHost host(20, 10, {0, 0, 0, 1});
    Suites s(host);
    const DRAWBOT_ColorRGBA red{1, 0, 0, 1};
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_PathRef path = nullptr;
    ASSERT_EQ(DrawbotHost::supplierSuite()->NewBrush(s.supplier, &red, &brush), 0);
    ASSERT_EQ(DrawbotHost::supplierSuite()->NewPath(s.supplier, &path), 0);
    // Left, top, width, height: the fill covers columns 2 to 6 and rows 3 to 6. The pixels checked
    // below are therefore the first and last ones inside, then the first one past the right edge
    // and the first one past the bottom.
    const DRAWBOT_RectF32 rect{2, 3, 5, 4};
    ASSERT_EQ(DrawbotHost::pathSuite()->AddRect(path, &rect), 0);
    ASSERT_EQ(DrawbotHost::surfaceSuite()->FillPath(s.surface, brush, path, kDRAWBOT_FillType_Winding), 0);

    // A pixel reads as one word with red in the top byte and alpha in the lowest, so this is
    // opaque red and 0x000000FF is the opaque black background.
    EXPECT_EQ(host.canvas().pixel(2, 3), 0xFF0000FFu);
    EXPECT_EQ(host.canvas().pixel(6, 6), 0xFF0000FFu);
    EXPECT_EQ(host.canvas().pixel(7, 6), 0x000000FFu);
    EXPECT_EQ(host.canvas().pixel(2, 7), 0x000000FFu);
    const auto fills = host.callsNamed("FillPath");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].numbers, (std::vector<float>{2, 3, 5, 4, 1}));
    EXPECT_EQ(fills[0].colour.r, 1.0f);

    EXPECT_EQ(DrawbotHost::supplierSuite()->ReleaseObject(object(path)), 0);
    EXPECT_EQ(DrawbotHost::supplierSuite()->ReleaseObject(object(brush)), 0);
    // The brush and the path. Fetching the supplier and the surface adds nothing to the object
    // counters.
    EXPECT_EQ(host.createdTotal(), 2);
    EXPECT_EQ(host.releasedTotal(), 2);
    EXPECT_EQ(host.liveObjects(), 0);
}

TEST(DrawbotHost, BlitsImagesIn24BitRgbAnd32BitBgrLayouts) {
    DrawbotHost host(8, 4, {0, 0, 0, 1});
    Suites s(host);
    // Two pixels each: (10, 20, 30) and (200, 100, 50), rows padded.
    const std::uint8_t rgb24[] = {10, 20, 30, 200, 100, 50, 0xEE, 0xEE};
    // The fourth byte is filler, not alpha: it is 0 here, yet the pixels must come out opaque. At
    // four bytes a pixel this row fills its 8 bytes exactly, while the 24-bit row has 6 bytes of
    // pixels and 2 of padding.
    const std::uint8_t bgr32[] = {10, 20, 30, 0, 200, 100, 50, 0};
    DRAWBOT_ImageRef a = nullptr, b = nullptr;
    ASSERT_EQ(DrawbotHost::supplierSuite()->NewImageFromBuffer(s.supplier, 2, 1, 8,
                                                               kDRAWBOT_PixelLayout_24RGB, rgb24, &a),
              0);
    ASSERT_EQ(DrawbotHost::supplierSuite()->NewImageFromBuffer(s.supplier, 2, 1, 8,
                                                               kDRAWBOT_PixelLayout_32BGR, bgr32, &b),
              0);
    const DRAWBOT_PointF32 at0{0, 0}, at1{4, 2};
    ASSERT_EQ(DrawbotHost::surfaceSuite()->DrawImage(s.surface, a, &at0, 1.0f), 0);
    ASSERT_EQ(DrawbotHost::surfaceSuite()->DrawImage(s.surface, b, &at1, 1.0f), 0);
    // 10, 20, 30 are 0x0A, 0x14, 0x1E and 200, 100, 50 are 0xC8, 0x64, 0x32, so swapped channels
    // would show at once in either image.
    EXPECT_EQ(host.canvas().pixel(0, 0), 0x0A141EFFu);
    EXPECT_EQ(host.canvas().pixel(1, 0), 0xC86432FFu);
    EXPECT_EQ(host.canvas().pixel(4, 2), 0x0A141EFFu);
    EXPECT_EQ(host.canvas().pixel(5, 2), 0xC86432FFu);
    // The first pixel past the image must keep the background; 0xEE here would mean that the row
    // padding was drawn.
    EXPECT_EQ(host.canvas().pixel(2, 0), 0x000000FFu);

    // Row bytes smaller than a row of the layout, or no pixels, are refused.
    DRAWBOT_ImageRef bad = nullptr;
    // Two pixels of three bytes need 6 bytes a row, so 5 is one too few.
    EXPECT_EQ(DrawbotHost::supplierSuite()->NewImageFromBuffer(s.supplier, 2, 1, 5,
                                                               kDRAWBOT_PixelLayout_24RGB, rgb24, &bad),
              kSPBadParameterError);
    EXPECT_EQ(DrawbotHost::supplierSuite()->NewImageFromBuffer(s.supplier, 2, 1, 8,
                                                               kDRAWBOT_PixelLayout_24RGB, nullptr, &bad),
              kSPBadParameterError);
    EXPECT_EQ(bad, nullptr);
    DrawbotHost::supplierSuite()->ReleaseObject(object(a));
    DrawbotHost::supplierSuite()->ReleaseObject(object(b));
    EXPECT_EQ(host.liveObjects(), 0);
}

TEST(DrawbotHost, DrawsTextWithItsBaselineAtTheOrigin) {
    DrawbotHost host(60, 20, {0, 0, 0, 1});
    Suites s(host);
    const DRAWBOT_ColorRGBA white{1, 1, 1, 1};
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_FontRef font = nullptr;
    ASSERT_EQ(DrawbotHost::supplierSuite()->NewBrush(s.supplier, &white, &brush), 0);
    ASSERT_EQ(DrawbotHost::supplierSuite()->NewDefaultFont(s.supplier, 11.0f, &font), 0);
    // None of these glyphs reaches below the baseline, which is what lets the test demand no ink
    // there.
    const DRAWBOT_UTF16Char text[] = {'G', 'P', 'U', ':', 0};
    const DRAWBOT_PointF32 origin{5, 15};
    ASSERT_EQ(
        DrawbotHost::surfaceSuite()->DrawString(s.surface, brush, font, text, &origin,
                                                kDRAWBOT_TextAlignment_Left, kDRAWBOT_TextTruncation_None, 0),
        0);
    int inkedAbove = 0, inkedBelow = 0, inkedLeft = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            // The top byte is red. With white text on black it rises with the glyph's coverage, so
            // this counts pixels that are more than about half covered and ignores faint
            // antialiased edges.
            const bool inked = (host.canvas().pixel(x, y) >> 24) > 128;
            // Row 15, the baseline row itself, is counted neither above nor below, so rounding at
            // the baseline cannot upset the test.
            inkedAbove += inked && y < 15 ? 1 : 0;
            inkedBelow += inked && y > 15 ? 1 : 0;
            inkedLeft += inked && x < 5 ? 1 : 0;
        }
    }
    EXPECT_GT(inkedAbove, 20);
    EXPECT_EQ(inkedBelow, 0);
    EXPECT_EQ(inkedLeft, 0);
    const auto strings = host.callsNamed("DrawString");
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].text, "GPU:");
    EXPECT_EQ(strings[0].numbers[0], 5.0f);
    EXPECT_EQ(strings[0].numbers[2], 11.0f);
    DrawbotHost::supplierSuite()->ReleaseObject(object(font));
    DrawbotHost::supplierSuite()->ReleaseObject(object(brush));
}

TEST(DrawbotHost, KnobsFailChosenCallsAndBadReleasesAreCounted) {
    DrawbotHost host(4, 4);
    Suites s(host);
    // Occurrences count from 1: the first NewBrush succeeds and the second returns 517.
    host.failCall("NewBrush", 517, 2);
    const DRAWBOT_ColorRGBA c{0, 0, 0, 1};
    DRAWBOT_BrushRef first = nullptr, second = nullptr;
    EXPECT_EQ(DrawbotHost::supplierSuite()->NewBrush(s.supplier, &c, &first), 0);
    EXPECT_EQ(DrawbotHost::supplierSuite()->NewBrush(s.supplier, &c, &second), 517);
    EXPECT_EQ(second, nullptr);
    // The injected failure must create nothing, so only the first brush is counted and the second
    // reference stays null.
    EXPECT_EQ(host.created(DrawbotKind::Brush), 1);

    EXPECT_EQ(DrawbotHost::supplierSuite()->ReleaseObject(object(first)), 0);
    // The first release dropped the brush's only reference, so the same reference no longer names
    // a live object.
    EXPECT_EQ(DrawbotHost::supplierSuite()->ReleaseObject(object(first)), kSPBadParameterError);
    EXPECT_EQ(host.badReleases(), 1);
    // A call that a knob made fail is still recorded, with the injected error as its result.
    EXPECT_EQ(host.callsNamed("NewBrush").back().result, 517);
}

TEST(DrawbotHost, WritesTheCanvasAsAPng) {
    DrawbotHost host(3, 2, {0.0f, 0.5f, 1.0f, 1.0f});
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "canvas.png").string();
    ASSERT_TRUE(host.savePng(file));
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, so pixels[1] and pixels[2] are
    // the green and blue of the top-left pixel.
    unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // 0.5 * 255 is 127.5, which must round up to 128 rather than be cut to 127.
    EXPECT_EQ(pixels[1], 128);
    EXPECT_EQ(pixels[2], 255);
    stbi_image_free(pixels);
}

}  // namespace
