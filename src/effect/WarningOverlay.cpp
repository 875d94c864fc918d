#include "WarningOverlay.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "BitmapFont.h"

namespace fringelux {
namespace {

// Colours of one pixel type, each in alpha, red, green, blue order.
template <class T>
struct Palette {
    T plate, accent, text, shadow;
};

template <class T>
constexpr Palette<T> kPalette{};
template <>
constexpr Palette<ae::Pix8> kPalette<ae::Pix8>{
    {255, 12, 12, 12}, {255, 255, 140, 0}, {255, 240, 240, 240}, {255, 0, 0, 0}};
template <>
constexpr Palette<ae::Pix16> kPalette<ae::Pix16>{
    {32768, 1310, 1310, 1310}, {32768, 32768, 14090, 0}, {32768, 30146, 30146, 30146}, {32768, 0, 0, 0}};
template <>
constexpr Palette<ae::Pix32> kPalette<ae::Pix32>{{1.0f, 0.04f, 0.04f, 0.04f},
                                                 {1.0f, 1.0f, 0.43f, 0.0f},
                                                 {1.0f, 0.92f, 0.92f, 0.92f},
                                                 {1.0f, 0.0f, 0.0f, 0.0f}};

template <class T>
T* pixelAt(PF_LayerDef* world, int x, int y) {
    auto* row = reinterpret_cast<std::uint8_t*>(world->data) +
                static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(world->rowbytes);
    return reinterpret_cast<T*>(row) + x;
}

template <class Channel>
Channel dimChannel(Channel value) {
    if constexpr (std::is_floating_point_v<Channel>) {
        return value * 0.45f;
    } else {
        // Single-precision product, truncated toward zero (255 -> 114, 32768 -> 14745).
        return static_cast<Channel>(static_cast<float>(value) * 0.45f);
    }
}

template <class T>
void dim(PF_LayerDef* world) {
    for (int y = 0; y < world->height; ++y) {
        T* px = pixelAt<T>(world, 0, y);
        for (int x = 0; x < world->width; ++x) {
            px[x].red = dimChannel(px[x].red);
            px[x].green = dimChannel(px[x].green);
            px[x].blue = dimChannel(px[x].blue);
        }
    }
}

template <class T>
void fillPlate(PF_LayerDef* world, const WarningPlateRect& plate) {
    if (plate.w <= 0 || plate.h <= 0) {
        return;
    }
    const int band = plate.h < 18 ? 2 : std::min(plate.h / 9, 10);
    for (int k = 0; k < plate.h; ++k) {
        const int y = plate.y + k;
        if (y < 0 || y >= world->height) {
            continue;
        }
        const T& colour = k < band ? kPalette<T>.accent : kPalette<T>.plate;
        const int first = std::max(plate.x, 0);
        const int last = std::min(plate.x + plate.w, world->width);
        T* row = pixelAt<T>(world, 0, y);
        for (int x = first; x < last; ++x) {
            row[x] = colour;
        }
    }
}

template <class T>
void overlayTyped(PF_LayerDef* world, const WarningPlateRect& plate, const std::vector<std::string>& lines) {
    if (world->data != nullptr && world->width > 0 && world->height > 0) {
        dim<T>(world);
        fillPlate<T>(world, plate);
    }
    drawWarningTextTyped<T>(world, plate, lines, kPalette<T>.text, kPalette<T>.shadow);
}

// One line of text with its first glyph row at `top`.
template <class T>
void drawLine(PF_LayerDef* world, const WarningPlateRect& plate, const std::string& line, int top, int scale,
              int availableWidth, const T& textColour, const T& shadowColour) {
    const int advance = 6 * scale;
    const int fits = availableWidth / std::max(advance, 1);
    const int shown = std::min(fits, static_cast<int>(line.size()));
    if (shown <= 0) {
        return;
    }
    int tx = plate.x + std::max((scale + plate.w - shown * advance) / 2, 6);
    if (world == nullptr || world->data == nullptr || scale <= 0) {
        return;
    }
    const int drawable = std::min(shown, std::max(0, (world->width - tx - scale) / std::max(advance, 1)));
    for (int i = 0; i < drawable; ++i) {
        const char c = line[static_cast<std::size_t>(i)];
        drawGlyph5x7Typed<T>(world, tx + 1, top + 1, scale, c, shadowColour);
        drawGlyph5x7Typed<T>(world, tx, top, scale, c, textColour);
        tx += advance;
    }
}

}  // namespace

WarningPlateRect warningPlateRect(int width, int height) {
    WarningPlateRect plate;
    if (width <= 0 || height <= 0) {
        return plate;
    }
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
        const bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' || ch == ':' ||
                          ch == '>' || ch == '-' || ch == '.';
        if (!keep) {
            ch = ' ';
        }
    }
    return result;
}

template <class T>
void drawGlyph5x7Typed(PF_LayerDef* world, int x, int y, int scale, char c, const T& colour) {
    if (world == nullptr || world->data == nullptr || scale <= 0) {
        return;
    }
    const Glyph5x7& glyph = glyph5x7(c);
    for (int r = 0; r < 7; ++r) {
        for (int k = 0; k < 5; ++k) {
            if ((glyph[static_cast<std::size_t>(r)] & (0x10 >> k)) == 0) {
                continue;
            }
            const int left = x + k * scale;
            const int topRow = y + r * scale;
            const int x0 = std::max(left, 0);
            const int x1 = std::min(left + scale, world->width);
            const int y0 = std::max(topRow, 0);
            const int y1 = std::min(topRow + scale, world->height);
            for (int py = y0; py < y1; ++py) {
                T* row = pixelAt<T>(world, 0, py);
                for (int px = x0; px < x1; ++px) {
                    row[px] = colour;
                }
            }
        }
    }
}

template <class T>
void drawWarningTextTyped(PF_LayerDef* world, const WarningPlateRect& plate,
                          const std::vector<std::string>& lines, const T& textColour, const T& shadowColour) {
    if (plate.w <= 0 || plate.h <= 0) {
        return;
    }
    std::vector<std::string> shown;
    std::size_t longest = 0;
    for (const auto& line : lines) {
        std::string normalised = normalizeBitmapText(line);
        if (normalised.empty()) {
            continue;
        }
        longest = std::max(longest, normalised.size());
        shown.push_back(std::move(normalised));
    }
    const int n = static_cast<int>(shown.size());
    const int longestChars = static_cast<int>(std::min<std::size_t>(longest, 1u << 20));
    if (n == 0 || longestChars == 0) {
        return;
    }
    const int availableWidth = std::max(plate.w, 56) - 24;
    const int availableHeight = std::max(plate.h, 56) - 24;
    const int blockCells = 11 * n - 4;
    const int byWidth = std::max(availableWidth / std::max(6 * longestChars, 1), 1);
    const int byHeight = std::max(availableHeight / std::max(blockCells, 1), 1);
    int scale = std::min({byWidth, byHeight, 12});
    if (scale < 3) {
        scale = 2;
    }
    int top = plate.y + std::max((plate.h - blockCells * scale) / 2, 4);
    for (const auto& line : shown) {
        drawLine<T>(world, plate, line, top, scale, availableWidth, textColour, shadowColour);
        top += 11 * scale;
    }
}

void applyWarningOverlay(PF_LayerDef* world, int pixelFormat, const std::vector<std::string>& lines) {
    if (world == nullptr) {
        return;
    }
    const WarningPlateRect plate = warningPlateRect(world->width, world->height);
    switch (pixelFormat) {
        case PF_PixelFormat_ARGB32:
            overlayTyped<ae::Pix8>(world, plate, lines);
            break;
        case PF_PixelFormat_ARGB64:
            overlayTyped<ae::Pix16>(world, plate, lines);
            break;
        case PF_PixelFormat_ARGB128:
            overlayTyped<ae::Pix32>(world, plate, lines);
            break;
        default:
            break;
    }
}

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
