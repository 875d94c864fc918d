// The warning overlay and its bitmap font.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "BitmapFont.h"
#include "Pixels.h"
#include "WarningOverlay.h"

namespace {

using fringelux::applyWarningOverlay;
using fringelux::WarningPlateRect;

// An After Effects image in host memory with a few bytes of row padding.
template <class T>
struct Image {
    int width, height;
    std::size_t rowBytes;
    std::vector<std::uint8_t> bytes;
    // Points into bytes, so use the Image in place: the world of a copied Image would still refer
    // to the source's buffer.
    PF_LayerDef world{};

    // The buffer is first filled with 0xEE and then the pixels with `fill`, which leaves the
    // marker in the padding alone. rowBytes must stay declared before bytes, because it is used to
    // size it.
    Image(int w, int h, const T& fill, std::size_t padding = 12)
        : width(w),
          height(h),
          rowBytes(static_cast<std::size_t>(w) * sizeof(T) + padding),
          bytes(rowBytes * static_cast<std::size_t>(h), 0xEE) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                at(x, y) = fill;
            }
        }
        world.data = reinterpret_cast<PF_Pixel8*>(bytes.data());
        world.rowbytes = static_cast<A_long>(rowBytes);
        world.width = w;
        world.height = h;
    }
    // The row offset is applied in bytes before the cast, since the padding need not be a whole
    // number of pixels: 12 bytes is one and a half 16-bit pixels. Coordinates are not checked.
    T& at(int x, int y) {
        return reinterpret_cast<T*>(bytes.data() + static_cast<std::size_t>(y) * rowBytes)[x];
    }
    bool paddingIntact() const {
        for (int y = 0; y < height; ++y) {
            for (std::size_t b = static_cast<std::size_t>(width) * sizeof(T); b < rowBytes; ++b) {
                if (bytes[static_cast<std::size_t>(y) * rowBytes + b] != 0xEE) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Compares alpha together with the colour channels, so a right colour with a changed alpha does
// not count as a match.
bool same(const ae::Pix8& a, const ae::Pix8& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const ae::Pix8 kWhite{255, 255, 255, 255};
// kWhite after dimming: 255 x 0.45 = 114.75, and the fraction is dropped. Alpha, the first member,
// stays 255.
const ae::Pix8 kDimmed{255, 114, 114, 114};
const ae::Pix8 kPlate{255, 12, 12, 12};
const ae::Pix8 kAccent{255, 255, 140, 0};
const ae::Pix8 kText{255, 240, 240, 240};
const ae::Pix8 kShadow{255, 0, 0, 0};

// 'W' inks the outer columns of its cell, so the left edge of the text can be read from the
// pixels.
const std::vector<std::string> kThreeLines = {std::string(24, 'W'), std::string(24, 'W'),
                                              std::string(24, 'W')};

// The plate is centred with fractions dropped: for 1920 x 1080, x = (1920 - 1651) / 2 = 134 and y
// = (1080 - 302) / 2 = 389. At 400 wide the plate is wider than the image, giving x = (400 - 420)
// / 2 = -10, so callers must clip. A zero or negative side gives an empty rectangle.
TEST(WarningPlate, WorkedSizes) {
    struct Case {
        int w, h;
        WarningPlateRect expected;
    };
    const Case cases[] = {
        {1920, 1080, {134, 389, 1651, 302}},
        {3840, 2160, {269, 900, 3302, 360}},
        {400, 300, {-10, 102, 420, 96}},
        {0, 300, {0, 0, 0, 0}},
        {400, -1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const WarningPlateRect plate = fringelux::warningPlateRect(c.w, c.h);
        EXPECT_EQ(plate.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(plate.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(plate.w, c.expected.w) << c.w << "x" << c.h;
        EXPECT_EQ(plate.h, c.expected.h) << c.w << "x" << c.h;
    }
}

// The start follows from centring the text in the plate. Across: (9 + 1651 - 24 x 54) / 2 = 182,
// and 134 + 182 = 316. Down: three lines take 2 x 99 + 63 = 261 rows, (302 - 261) / 2 = 20, and
// 389 + 20 = 409.
TEST(WarningOverlay, FullHdLayoutUsesScaleNineFromRow409Column316) {
    Image<ae::Pix8> image(1920, 1080, kWhite);
    applyWarningOverlay(&image.world, PF_PixelFormat_ARGB32, kThreeLines);

    // 'W' inks columns 0 and 4 of its top row: a 9 x 9 block at the first glyph position.
    EXPECT_TRUE(same(image.at(316, 409), kText));
    // The opposite corner of the same block, 8 pixels right and down; the next three checks are
    // its neighbours on the left, above and on the right.
    EXPECT_TRUE(same(image.at(324, 417), kText));
    EXPECT_TRUE(same(image.at(315, 409), kPlate));
    EXPECT_TRUE(same(image.at(316, 408), kPlate));
    EXPECT_TRUE(same(image.at(325, 409), kPlate));
    // The shadow is offset by one pixel, not by one scaled block, so it starts a row below the
    // block's top.
    EXPECT_TRUE(same(image.at(325, 410), kShadow)) << "one-pixel shadow right of and below the block";
    EXPECT_TRUE(same(image.at(316 + 4 * 9, 409), kText)) << "column 4 of the glyph";
    EXPECT_TRUE(same(image.at(316 + 54, 409), kText)) << "second glyph one advance (6 x 9) further";
    EXPECT_TRUE(same(image.at(316, 409 + 99), kText)) << "second line 11 x 9 rows lower";
    EXPECT_TRUE(same(image.at(316, 409 + 198), kText)) << "third line";
    // Accent band: the top 10 plate rows.
    EXPECT_TRUE(same(image.at(134, 389), kAccent));
    // The last plate column is 134 + 1651 - 1 = 1784 and the last accent row 389 + 10 - 1 = 398;
    // the checks that follow step one pixel past each edge.
    EXPECT_TRUE(same(image.at(1784, 398), kAccent));
    EXPECT_TRUE(same(image.at(134, 399), kPlate));
    EXPECT_TRUE(same(image.at(133, 389), kDimmed));
    EXPECT_TRUE(same(image.at(1785, 500), kDimmed));
    // The first row below the plate, 389 + 302 = 691; row 690 still belongs to it.
    EXPECT_TRUE(same(image.at(500, 691), kDimmed));
    EXPECT_TRUE(same(image.at(500, 690), kPlate));
    EXPECT_TRUE(image.paddingIntact());
}

TEST(WarningOverlay, SmallImageClipsThePlateAndUsesScaleTwo) {
    Image<ae::Pix8> image(400, 300, kWhite);
    applyWarningOverlay(&image.world, PF_PixelFormat_ARGB32, kThreeLines);

    // The plate spans columns -10 to 409, so both image edges lie inside it and no dimmed column
    // is left at the sides. Rows 102 and 197 are its first and last.
    for (int x : {0, 200, 399}) {
        EXPECT_TRUE(same(image.at(x, 102), kAccent)) << x;
        EXPECT_TRUE(same(image.at(x, 111), kAccent)) << x;
        EXPECT_TRUE(same(image.at(x, 112), kPlate)) << x;
        EXPECT_TRUE(same(image.at(x, 197), kPlate)) << x;
        EXPECT_TRUE(same(image.at(x, 101), kDimmed)) << x;
        EXPECT_TRUE(same(image.at(x, 198), kDimmed)) << x;
    }
    // Scale 2: the first line's top is y + 19; the first glyph at x + (2 + 420 - 24 x 12) / 2.
    const int top = 102 + 19;
    const int left = -10 + 67;
    EXPECT_TRUE(same(image.at(left, top), kText));
    EXPECT_TRUE(same(image.at(left + 1, top + 1), kText));
    EXPECT_TRUE(same(image.at(left + 2, top), kPlate));
    // The 2 x 2 block ends at left + 1, so its shadow shows in the next column, from the second
    // row on.
    EXPECT_TRUE(same(image.at(left + 2, top + 1), kShadow));
    EXPECT_TRUE(same(image.at(left, top - 1), kPlate));
    EXPECT_TRUE(image.paddingIntact());
}

// These images are smaller than the plate or the text in at least one direction, so clipping does
// the work. A run past the right edge would land in the 0xEE bytes, which hold three 8-bit pixels.
TEST(WarningOverlay, TinyImagesStayInBounds) {
    for (const auto& size : {std::pair{1, 1}, std::pair{3, 200}, std::pair{200, 3}, std::pair{90, 40}}) {
        Image<ae::Pix8> image(size.first, size.second, kWhite);
        applyWarningOverlay(&image.world, PF_PixelFormat_ARGB32, kThreeLines);
        EXPECT_TRUE(image.paddingIntact()) << size.first << "x" << size.second;
    }
}

// Pixel (0, 0) lies outside the plate, so it shows the dimming by 0.45 alone, for each depth in
// turn. The 8-bit call passes no lines at all, which still dims the image.
TEST(WarningOverlay, DimsColourChannelsAndKeepsAlpha) {
    Image<ae::Pix8> eight(500, 400, ae::Pix8{200, 255, 100, 1});
    applyWarningOverlay(&eight.world, PF_PixelFormat_ARGB32, {});
    const ae::Pix8 dimmed8 = eight.at(0, 0);
    EXPECT_EQ(dimmed8.alpha, 200);
    // Results are cut, not rounded: 255 gives 114.75 and becomes 114, and a blue of 1 gives 0.45
    // and becomes 0.
    EXPECT_EQ(dimmed8.red, 114);
    EXPECT_EQ(dimmed8.green, 45);
    EXPECT_EQ(dimmed8.blue, 0);

    Image<ae::Pix16> sixteen(500, 400, ae::Pix16{32768, 32768, 1000, 0});
    applyWarningOverlay(&sixteen.world, PF_PixelFormat_ARGB64, {"X"});
    EXPECT_EQ(sixteen.at(0, 0).alpha, 32768);
    // Full scale is 32768 here: 32768 x 0.45 = 14745.6, stored as 14745.
    EXPECT_EQ(sixteen.at(0, 0).red, 14745);
    EXPECT_EQ(sixteen.at(0, 0).green, 450);
    const ae::Pix16 accent = sixteen.at(250, fringelux::warningPlateRect(500, 400).y);
    // The accent's green is 0.43 in this depth: 0.43 x 32768 = 14090.24, stored as 14090.
    EXPECT_EQ(accent.green, 14090);

    // Float pixels are scaled without clamping, so values above 1 and below 0 keep their excess:
    // 2.0 becomes 0.9 and -1.0 becomes -0.45.
    Image<ae::Pix32> flt(500, 400, ae::Pix32{0.5f, 1.0f, 2.0f, -1.0f});
    applyWarningOverlay(&flt.world, PF_PixelFormat_ARGB128, {"X"});
    EXPECT_EQ(flt.at(0, 0).alpha, 0.5f);
    EXPECT_EQ(flt.at(0, 0).red, 0.45f);
    EXPECT_EQ(flt.at(0, 0).green, 2.0f * 0.45f);
    EXPECT_EQ(flt.at(0, 0).blue, -0.45f);
    // Fifty rows down is past the 10-row accent band, and column 40 is well left of the centred
    // "X", so this is bare plate.
    EXPECT_EQ(flt.at(40, fringelux::warningPlateRect(500, 400).y + 50).red, 0.04f);
    EXPECT_TRUE(flt.paddingIntact());
}

TEST(WarningOverlay, UnknownFormatAndNullImageAreLeftAlone) {
    Image<ae::Pix8> image(500, 400, kWhite);
    const auto before = image.bytes;
    applyWarningOverlay(&image.world, 0x61626364, kThreeLines);
    applyWarningOverlay(&image.world, 0, kThreeLines);
    EXPECT_EQ(image.bytes, before);
    // There is no result to compare; the test is that the call returns.
    applyWarningOverlay(nullptr, PF_PixelFormat_ARGB32, kThreeLines);

    // Missing pixel data ends the drawing silently.
    PF_LayerDef empty{};
    empty.width = 500;
    empty.height = 400;
    applyWarningOverlay(&empty, PF_PixelFormat_ARGB32, kThreeLines);
}

// A glyph is seven rows from top to bottom, with one bit for each of five columns: 0x1F inks a
// full row and 0x04 the middle column.
TEST(BitmapFont, PunctuationGlyphs) {
    const fringelux::Glyph5x7 dash = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    const fringelux::Glyph5x7 colon = {0x00, 0x04, 0x00, 0x00, 0x04, 0x00, 0x00};
    const fringelux::Glyph5x7 dot = {0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x06};
    const fringelux::Glyph5x7 blank = {};
    EXPECT_EQ(fringelux::glyph5x7('-'), dash);
    EXPECT_EQ(fringelux::glyph5x7(':'), colon);
    EXPECT_EQ(fringelux::glyph5x7('.'), dot);
    // Includes the direct neighbours of the drawable ranges, such as '/' before '0' and '[' after
    // 'Z'. Lower-case letters are blank here too, since capitalising is the job of
    // normalizeBitmapText().
    for (char c : {'/', ';', '<', '=', '?', '@', 'a', 'z', ' ', '!', '%', '[', ',', '\0', '\x7F'}) {
        EXPECT_EQ(fringelux::glyph5x7(c), blank) << static_cast<int>(c);
    }
    EXPECT_EQ(fringelux::glyph5x7('A')[0], 0x0E);
    EXPECT_EQ(fringelux::glyph5x7('Z')[6], 0x1F);
    EXPECT_EQ(fringelux::glyph5x7('0')[2], 0x13);
    EXPECT_EQ(fringelux::glyph5x7('9')[6], 0x0C);
    EXPECT_EQ(fringelux::glyph5x7('>')[3], 0x02);
}

// An undrawable character turns into one space instead of being removed, so the length is kept.
// This goes byte by byte: the two bytes of one UTF-8 letter give two spaces.
TEST(BitmapFont, NormalizeKeepsOnlyDrawableCharacters) {
    EXPECT_EQ(fringelux::normalizeBitmapText("size: 100x50 -> ok."), "SIZE: 100X50 -> OK.");
    EXPECT_EQ(fringelux::normalizeBitmapText("a/b!c%d=e"), "A B C D E");
    EXPECT_EQ(fringelux::normalizeBitmapText(""), "");
    EXPECT_EQ(fringelux::normalizeBitmapText("\xC3\xA9"), "  ");
}

// Classifies each pixel of a small 8-bit image into one character per colour.
std::vector<std::string> render(Image<ae::Pix8>& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            const ae::Pix8& p = image.at(x, y);
            // A colour outside the three expected ones becomes '?', so a stray pixel also breaks
            // the comparison with the golden picture.
            row += same(p, kText) ? '#' : same(p, kShadow) ? 's' : same(p, kPlate) ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(BitmapFont, GlyphsAtScaleTwoWithShadow) {
    // A 40 x 24 plate: scale 2, first line at row 5, first glyph at column 9; "A:" fits.
    Image<ae::Pix8> image(40, 24, kPlate);
    // Draws the text alone, with no dimming or plate, hence the image prefilled with kPlate. The
    // empty line takes no row, so the start is column (2 + 40 - 2 x 12) / 2 = 9 and row (24 - 14)
    // / 2 = 5.
    fringelux::drawWarningTextTyped<ae::Pix8>(&image.world, {0, 0, 40, 24}, {"", "a:"}, kText, kShadow);
    // Text wins where it meets the shadow: the bar on top of the 'A' casts its shadow on columns
    // 12 to 17 of row 7, but column 17 shows '#', because the right stem is there.
    const std::vector<std::string> golden = {
        "........................................", "........................................",
        "........................................", "........................................",
        "........................................", "...........######.......................",
        "...........######s......................", ".........##.sssss##......##.............",
        ".........##s.....##s.....##s............", ".........##s.....##s......ss............",
        ".........##s.....##s....................", ".........##########s....................",
        ".........##########s....................", ".........##ssssss##s.....##.............",
        ".........##s.....##s.....##s............", ".........##s.....##s......ss............",
        ".........##s.....##s....................", ".........##s.....##s....................",
        ".........##s.....##s....................", "..........ss......ss....................",
        "........................................", "........................................",
        "........................................", "........................................",
    };
    EXPECT_EQ(render(image), golden);
    EXPECT_TRUE(image.paddingIntact());
}

TEST(BitmapFont, EmptyLinesTakeNoSpaceBlankLinesDoAndLowerCaseIsCapitalised) {
    // Returns the raw bytes, so the comparisons below are exact over the whole image.
    const auto draw = [](const std::vector<std::string>& lines) {
        Image<ae::Pix8> image(500, 400, kWhite);
        applyWarningOverlay(&image.world, PF_PixelFormat_ARGB32, lines);
        return image.bytes;
    };
    const auto plain = draw({"ERROR: 12"});
    EXPECT_EQ(draw({"", "ERROR: 12", ""}), plain);
    EXPECT_EQ(draw({"error: 12"}), plain);
    // A line of spaces is not empty: it takes up a row and moves the text below it.
    EXPECT_NE(draw({"   ", "ERROR: 12"}), plain);
    EXPECT_EQ(draw({"ERROR/ 12"}), draw({"ERROR  12"})) << "characters without a glyph leave a blank cell";
    // The colon has a glyph and the slash has none, so these two pictures must differ.
    EXPECT_NE(draw({"ERROR/ 12"}), plain);
}

TEST(BitmapFont, LongLinesAreCutToWhatFits) {
    // 396 / 12 = 33 characters fit the 420-wide plate at scale 2; near the right image edge
    // fewer are drawn.
    Image<ae::Pix8> image(400, 300, kWhite);
    const WarningPlateRect plate = fringelux::warningPlateRect(400, 300);
    // Calls the text routine directly on the undimmed white image, so kText pixels come from the
    // glyphs alone.
    fringelux::drawWarningTextTyped<ae::Pix8>(&image.world, plate, {std::string(60, 'I')}, kText, kShadow);
    // c = (2 + 420 - 33 x 12) / 2 = 13 -> first glyph at x = 3; (400 - 3 - 2) / 12 = 32 drawn.
    int glyphs = 0;
    // A single line is 14 rows high at scale 2, so it starts at 102 + 41 = 143.
    const int row = plate.y + (96 - 14) / 2;  // top row of 'I' is a full bar
    for (int x = 0; x < 400; ++x) {
        // Counts the left ends of runs of text colour. The top bar of an 'I' is 10 pixels wide
        // with a 2-pixel gap after it, so each glyph is one run.
        if (same(image.at(x, row), kText) && (x == 0 || !same(image.at(x - 1, row), kText))) {
            ++glyphs;
        }
    }
    // A 33rd glyph would need 33 x 12 = 396 columns, and 395 are available.
    EXPECT_EQ(glyphs, 32);
    EXPECT_TRUE(same(image.at(3, row), kText));
}

}  // namespace
