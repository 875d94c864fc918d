/*
 * Darkens an image and draws a centred plate with warning text on it, directly in the host's pixel
 * memory. Both host structures are first reduced to a `Canvas`, and a switch on the format picks
 * the pixel type used by the templates below it. `overlayTyped` then runs the steps in a fixed
 * order: dim, plate, text, each painting over the one before. Text is laid out from the plate's
 * size alone, while the canvas decides what is clipped. Nothing is shared between calls except
 * constant palettes and the font.
 */
#include "WarningOverlay.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "BitmapFont.h"
#include "Half.h"

namespace fringelux {
namespace {

// The pixels being drawn on, whatever host structure describes them.
struct Canvas {
    std::uint8_t* data = nullptr;
    // Signed, so that a bottom-up image can be walked from its top row with a negative stride.
    std::ptrdiff_t rowBytes = 0;
    int width = 0;
    int height = 0;
};

// The view borrows the host's memory and must not outlive it. The cast goes through `void*`
// because rows are addressed in bytes, whatever pixel type the host declares for `data`.
Canvas canvasOf(const PF_LayerDef* world) {
    return {static_cast<std::uint8_t*>(static_cast<void*>(world->data)),
            static_cast<std::ptrdiff_t>(world->rowbytes), static_cast<int>(world->width),
            static_cast<int>(world->height)};
}

Canvas canvasOf(const SimpleWorld& image) {
    return {static_cast<std::uint8_t*>(image.data), static_cast<std::ptrdiff_t>(image.rowBytes), image.width,
            image.height};
}

// Colours of one pixel type (plate, accent band, text, shadow).
template <class T>
struct Palette {
    // Each value is a whole pixel in the channel order and number range of `T`, so painting is a
    // plain assignment. The specialisations are written by hand: a colour change has to be made in
    // all eight.
    T plate, accent, text, shadow;
};

// Gives the specialisations a template to specialise. A pixel type without its own entry would
// compile and draw with value-initialised pixels.
template <class T>
constexpr Palette<T> kPalette{};
template <>
constexpr Palette<ae::Pix8> kPalette<ae::Pix8>{
    {255, 12, 12, 12}, {255, 255, 140, 0}, {255, 240, 240, 240}, {255, 0, 0, 0}};
// Full scale is 32768 here, not 65535. The levels are 0.04, 0.43 and 0.92 of it with the fraction
// dropped: 0.92 * 32768 = 30146.56 gives 30146.
template <>
constexpr Palette<ae::Pix16> kPalette<ae::Pix16>{
    {32768, 1310, 1310, 1310}, {32768, 32768, 14090, 0}, {32768, 30146, 30146, 30146}, {32768, 0, 0, 0}};
template <>
constexpr Palette<ae::Pix32> kPalette<ae::Pix32>{{1.0f, 0.04f, 0.04f, 0.04f},
                                                 {1.0f, 1.0f, 0.43f, 0.0f},
                                                 {1.0f, 0.92f, 0.92f, 0.92f},
                                                 {1.0f, 0.0f, 0.0f, 0.0f}};
// Half-float patterns of 1, 0.04, 0.43, 0.92 and 0 (round to nearest).
template <>
constexpr Palette<ae::PixHalf> kPalette<ae::PixHalf>{{0x3C00, 0x291F, 0x291F, 0x291F},
                                                     {0x3C00, 0x3C00, 0x36E1, 0x0000},
                                                     {0x3C00, 0x3B5C, 0x3B5C, 0x3B5C},
                                                     {0x3C00, 0x0000, 0x0000, 0x0000}};
// OpenFX RGBA: the same colours, channels in red, green, blue, alpha order; 16-bit in 0..65535.
template <>
constexpr Palette<dv::Pix8> kPalette<dv::Pix8>{
    {12, 12, 12, 255}, {255, 140, 0, 255}, {240, 240, 240, 255}, {0, 0, 0, 255}};
// The same fractions of 65535, again cut off: 0.43 * 65535 = 28180.05 gives 28180.
template <>
constexpr Palette<dv::Pix16> kPalette<dv::Pix16>{
    {2621, 2621, 2621, 65535}, {65535, 28180, 0, 65535}, {60292, 60292, 60292, 65535}, {0, 0, 0, 65535}};
template <>
constexpr Palette<dv::PixHalf> kPalette<dv::PixHalf>{{0x291F, 0x291F, 0x291F, 0x3C00},
                                                     {0x3C00, 0x36E1, 0x0000, 0x3C00},
                                                     {0x3B5C, 0x3B5C, 0x3B5C, 0x3C00},
                                                     {0x0000, 0x0000, 0x0000, 0x3C00}};
template <>
constexpr Palette<dv::Pix32> kPalette<dv::Pix32>{{0.04f, 0.04f, 0.04f, 1.0f},
                                                 {1.0f, 0.43f, 0.0f, 1.0f},
                                                 {0.92f, 0.92f, 0.92f, 1.0f},
                                                 {0.0f, 0.0f, 0.0f, 1.0f}};

// The row step is in bytes and the step by `x` in whole pixels, so row padding is skipped. `y` is
// widened before the multiplication to keep large images from overflowing an `int`. Nothing is
// checked here: callers clip first.
template <class T>
T* pixelAt(const Canvas& canvas, int x, int y) {
    return reinterpret_cast<T*>(canvas.data + static_cast<std::ptrdiff_t>(y) * canvas.rowBytes) + x;
}

// Half channels are held as 16-bit patterns, so the channel type alone cannot tell them from
// 16-bit integers; the pixel type has to.
template <class T>
constexpr bool kHalfPixel = std::is_same_v<T, ae::PixHalf> || std::is_same_v<T, dv::PixHalf>;

template <class T, class Channel>
Channel dimChannel(Channel value) {
    // This test must come first. Scaled as an integer, the half pattern of 1.0 (0x3C00) would
    // become 0x1B00, which reads as about 0.003 instead of 0.45.
    if constexpr (kHalfPixel<T>) {
        return half::floatToHalf(half::halfToFloat(value) * 0.45f);
    } else if constexpr (std::is_floating_point_v<Channel>) {
        return value * 0.45f;
    } else {
        // Single-precision product, truncated toward zero (255 -> 114, 32768 -> 14745).
        return static_cast<Channel>(static_cast<float>(value) * 0.45f);
    }
}

template <class T>
void dim(const Canvas& canvas) {
    for (int y = 0; y < canvas.height; ++y) {
        T* px = pixelAt<T>(canvas, 0, y);
        for (int x = 0; x < canvas.width; ++x) {
            // Alpha is left as it is, so the dimmed image keeps its coverage.
            px[x].red = dimChannel<T>(px[x].red);
            px[x].green = dimChannel<T>(px[x].green);
            px[x].blue = dimChannel<T>(px[x].blue);
        }
    }
}

template <class T>
void fillPlate(const Canvas& canvas, const WarningPlateRect& plate) {
    if (plate.w <= 0 || plate.h <= 0) {
        return;
    }
    // The accent band is a ninth of the plate's height, held between 2 and 10 rows: a height of 45
    // gives 5. Plates from `warningPlateRect` are at least 96 high, so theirs is 10 rows.
    const int band = plate.h < 18 ? 2 : std::min(plate.h / 9, 10);
    for (int k = 0; k < plate.h; ++k) {
        const int y = plate.y + k;
        if (y < 0 || y >= canvas.height) {
            continue;
        }
        const T& colour = k < band ? kPalette<T>.accent : kPalette<T>.plate;
        // The plate may reach past the image on both sides, so each row is cut to the columns that
        // exist; with no overlap the loop below does not run.
        const int first = std::max(plate.x, 0);
        const int last = std::min(plate.x + plate.w, canvas.width);
        T* row = pixelAt<T>(canvas, 0, y);
        for (int x = first; x < last; ++x) {
            row[x] = colour;
        }
    }
}

template <class T>
void drawGlyph(const Canvas& canvas, int x, int y, int scale, char c, const T& colour) {
    if (canvas.data == nullptr || scale <= 0) {
        return;
    }
    const Glyph5x7& glyph = glyph5x7(c);
    for (int r = 0; r < 7; ++r) {
        for (int k = 0; k < 5; ++k) {
            // Bit 4 of a glyph row is the leftmost of its five columns, bit 0 the rightmost.
            if ((glyph[static_cast<std::size_t>(r)] & (0x10 >> k)) == 0) {
                continue;
            }
            const int left = x + k * scale;
            const int topRow = y + r * scale;
            // Each set cell becomes a square of `scale` pixels, clipped on its own, so a glyph
            // half outside the image still shows its inner part. A cell wholly outside gets an
            // empty range.
            const int x0 = std::max(left, 0);
            const int x1 = std::min(left + scale, canvas.width);
            const int y0 = std::max(topRow, 0);
            const int y1 = std::min(topRow + scale, canvas.height);
            for (int py = y0; py < y1; ++py) {
                T* row = pixelAt<T>(canvas, 0, py);
                for (int px = x0; px < x1; ++px) {
                    row[px] = colour;
                }
            }
        }
    }
}

// One line of text with its first glyph row at `top`.
template <class T>
void drawLine(const Canvas* canvas, const WarningPlateRect& plate, const std::string& line, int top,
              int scale, int availableWidth, const T& textColour, const T& shadowColour) {
    // Five glyph columns and one blank column between characters.
    const int advance = 6 * scale;
    // The divisor is kept at 1 or more because `scale` is only checked further down.
    const int fits = availableWidth / std::max(advance, 1);
    const int shown = std::min(fits, static_cast<int>(line.size()));
    if (shown <= 0) {
        return;
    }
    // Centres the visible text. The blank column after the last character does not count, hence
    // the added `scale`. With plate x 134, width 1651, scale 9 and 30 characters: (9 + 1651 -
    // 1620) / 2 = 20, so the text starts at 154. The left margin is at least 6 pixels.
    int tx = plate.x + std::max((scale + plate.w - shown * advance) / 2, 6);
    if (canvas == nullptr || canvas->data == nullptr || scale <= 0) {
        return;
    }
    // Drops characters that would not fit whole before the image's right edge, with `scale` pixels
    // to spare. A negative `tx` is fine: the left side is clipped in `drawGlyph`.
    const int drawable = std::min(shown, std::max(0, (canvas->width - tx - scale) / std::max(advance, 1)));
    for (int i = 0; i < drawable; ++i) {
        const char c = line[static_cast<std::size_t>(i)];
        // The shadow goes first, one pixel right and down, so that the glyph covers it where they
        // overlap.
        drawGlyph<T>(*canvas, tx + 1, top + 1, scale, c, shadowColour);
        drawGlyph<T>(*canvas, tx, top, scale, c, textColour);
        tx += advance;
    }
}

template <class T>
void drawText(const Canvas* canvas, const WarningPlateRect& plate, const std::vector<std::string>& lines,
              const T& textColour, const T& shadowColour) {
    if (plate.w <= 0 || plate.h <= 0) {
        return;
    }
    std::vector<std::string> shown;
    std::size_t longest = 0;
    for (const auto& line : lines) {
        std::string normalised = normalizeBitmapText(line);
        // An empty line takes up no row, while a line of blanks is kept and leaves a gap.
        if (normalised.empty()) {
            continue;
        }
        longest = std::max(longest, normalised.size());
        shown.push_back(std::move(normalised));
    }
    const int n = static_cast<int>(shown.size());
    // The cap keeps 6 * `longestChars` far inside the range of `int`.
    const int longestChars = static_cast<int>(std::min<std::size_t>(longest, 1u << 20));
    if (n == 0 || longestChars == 0) {
        return;
    }
    // Leaves 12 pixels of padding on each side; the lower bound keeps the result at 32 or more for
    // tiny plates.
    const int availableWidth = std::max(plate.w, 56) - 24;
    const int availableHeight = std::max(plate.h, 56) - 24;
    // Height in font cells: 7 rows per line and 4 between lines, with no gap after the last. Two
    // lines take 18.
    const int blockCells = 11 * n - 4;
    const int byWidth = std::max(availableWidth / std::max(6 * longestChars, 1), 1);
    const int byHeight = std::max(availableHeight / std::max(blockCells, 1), 1);
    // The largest scale at which the longest line and the whole block both fit, up to 12. For a
    // 1651 x 302 plate, two lines and 30 characters: 1627 / 180 = 9 and 278 / 18 = 15, so 9.
    int scale = std::min({byWidth, byHeight, 12});
    // Scale 2 is the smallest used, even where the text needs less to fit; `drawLine` then cuts
    // long lines. A 420-pixel plate shows 396 / 12 = 33 characters.
    if (scale < 3) {
        scale = 2;
    }
    int top = plate.y + std::max((plate.h - blockCells * scale) / 2, 4);
    for (const auto& line : shown) {
        drawLine<T>(canvas, plate, line, top, scale, availableWidth, textColour, shadowColour);
        top += 11 * scale;
    }
}

template <class T>
void overlayTyped(const Canvas& canvas, const std::vector<std::string>& lines) {
    const WarningPlateRect plate = warningPlateRect(canvas.width, canvas.height);
    if (canvas.data != nullptr && canvas.width > 0 && canvas.height > 0) {
        // Dimming has to precede the plate, or the plate's own colours would be darkened too.
        dim<T>(canvas);
        fillPlate<T>(canvas, plate);
    }
    // Needs no guard: an empty image has an empty plate, which ends `drawText`, and missing data
    // ends `drawLine`.
    drawText<T>(&canvas, plate, lines, kPalette<T>.text, kPalette<T>.shadow);
}

// The chosen pixel type must match the real memory layout, since all code below reinterprets the
// bytes by it.
void overlayIn(const Canvas& canvas, PixelFormat format, const std::vector<std::string>& lines) {
    switch (format) {
        case PixelFormat::AE_U8_ARGB:
            overlayTyped<ae::Pix8>(canvas, lines);
            break;
        case PixelFormat::AE_U16_ARGB:
            overlayTyped<ae::Pix16>(canvas, lines);
            break;
        case PixelFormat::AE_HALF_ARGB:
            overlayTyped<ae::PixHalf>(canvas, lines);
            break;
        case PixelFormat::AE_F32_ARGB:
            overlayTyped<ae::Pix32>(canvas, lines);
            break;
        case PixelFormat::DV_U8_RGBA:
            overlayTyped<dv::Pix8>(canvas, lines);
            break;
        case PixelFormat::DV_U16_RGBA:
            overlayTyped<dv::Pix16>(canvas, lines);
            break;
        case PixelFormat::DV_HALF_RGBA:
            overlayTyped<dv::PixHalf>(canvas, lines);
            break;
        case PixelFormat::DV_F32_RGBA:
            overlayTyped<dv::Pix32>(canvas, lines);
            break;
        default:
            break;
    }
}

}  // namespace

WarningPlateRect warningPlateRect(int width, int height) {
    WarningPlateRect plate;
    if (width <= 0 || height <= 0) {
        return plate;
    }
    // A 1920 x 1080 image gets a plate of 1651 x 302 at (134, 389). The minimum of 420 x 96 holds
    // even for smaller images: at 200 x 100 the corner is (-110, 2), and the drawing code clips
    // the rest.
    int w = static_cast<int>(static_cast<float>(width) * 0.86f);
    w = w < 420 ? 420 : std::min(w, std::max(width, 88) - 24);
    int h = static_cast<int>(static_cast<float>(height) * 0.28f);
    h = h < 96 ? 96 : std::min({h, std::max(height, 88) - 24, 360});
    plate.w = w;
    plate.h = h;
    plate.x = (width - w) / 2;
    plate.y = (height - h) / 2;
    return plate;
}

std::string normalizeBitmapText(const std::string& text) {
    std::string result = text;
    for (char& ch : result) {
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
        // The test works byte by byte, so a character of several UTF-8 bytes turns into as many
        // blanks.
        const bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' || ch == ':' ||
                          ch == '>' || ch == '-' || ch == '.';
        if (!keep) {
            ch = ' ';
        }
    }
    return result;
}

// `c` goes to the font as given, without `normalizeBitmapText`. `T` is not checked against the
// image's depth, so the caller must pick the matching type.
template <class T>
void drawGlyph5x7Typed(PF_LayerDef* world, int x, int y, int scale, char c, const T& colour) {
    if (world == nullptr) {
        return;
    }
    drawGlyph<T>(canvasOf(world), x, y, scale, c, colour);
}

template <class T>
void drawWarningTextTyped(PF_LayerDef* world, const WarningPlateRect& plate,
                          const std::vector<std::string>& lines, const T& textColour, const T& shadowColour) {
    if (world == nullptr) {
        drawText<T>(nullptr, plate, lines, textColour, shadowColour);
        return;
    }
    const Canvas canvas = canvasOf(world);
    drawText<T>(&canvas, plate, lines, textColour, shadowColour);
}

// Translates the host's format codes into `PixelFormat`, so both overloads share `overlayIn`.
void applyWarningOverlay(PF_LayerDef* world, int pixelFormat, const std::vector<std::string>& lines) {
    if (world == nullptr) {
        return;
    }
    switch (pixelFormat) {
        case PF_PixelFormat_ARGB32:
            overlayIn(canvasOf(world), PixelFormat::AE_U8_ARGB, lines);
            break;
        case PF_PixelFormat_ARGB64:
            overlayIn(canvasOf(world), PixelFormat::AE_U16_ARGB, lines);
            break;
        case PF_PixelFormat_ARGB128:
            overlayIn(canvasOf(world), PixelFormat::AE_F32_ARGB, lines);
            break;
        default:
            break;  // no other After Effects format has an overlay
    }
}

void applyWarningOverlay(const SimpleWorld& image, PixelFormat format,
                         const std::vector<std::string>& lines) {
    overlayIn(canvasOf(image), format, lines);
}

// The template bodies exist only in this source file and the header declares these instances
// `extern`, so each one must be instantiated here to link. Another pixel type needs a line in both
// places.
template void drawWarningTextTyped<ae::Pix8>(PF_LayerDef*, const WarningPlateRect&,
                                             const std::vector<std::string>&, const ae::Pix8&,
                                             const ae::Pix8&);
template void drawWarningTextTyped<ae::Pix16>(PF_LayerDef*, const WarningPlateRect&,
                                              const std::vector<std::string>&, const ae::Pix16&,
                                              const ae::Pix16&);
template void drawWarningTextTyped<ae::Pix32>(PF_LayerDef*, const WarningPlateRect&,
                                              const std::vector<std::string>&, const ae::Pix32&,
                                              const ae::Pix32&);
template void drawGlyph5x7Typed<ae::Pix8>(PF_LayerDef*, int, int, int, char, const ae::Pix8&);
template void drawGlyph5x7Typed<ae::Pix16>(PF_LayerDef*, int, int, int, char, const ae::Pix16&);
template void drawGlyph5x7Typed<ae::Pix32>(PF_LayerDef*, int, int, int, char, const ae::Pix32&);

}  // namespace fringelux
