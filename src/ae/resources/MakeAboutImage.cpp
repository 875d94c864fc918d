// Build step: draws the About panel's picture (250 x 70, RGBA) and writes it as a PNG.
//
//   fringelux_ae_about_image <output.png>
//
// The effect's name in the 5x7 bitmap font, drawn once per colour channel with a small sideways
// offset, as the effect's own colour fringes look, over a dark gradient, and a subtitle.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "BitmapFont.h"

namespace {

constexpr int kWidth = 250;
constexpr int kHeight = 70;

struct Canvas {
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kWidth * kHeight * 4, 0);

    std::uint8_t* at(int x, int y) { return &rgba[static_cast<std::size_t>((y * kWidth + x) * 4)]; }

    // Adds `value` to one channel of every pixel a glyph covers (channels 0-2), clamped.
    void text(const std::string& line, int left, int top, int scale, int channel, int value) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto& glyph = fringelux::glyph5x7(line[i]);
            const int gx = left + static_cast<int>(i) * 6 * scale;
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if ((glyph[static_cast<std::size_t>(row)] & (0x10 >> col)) == 0) {
                        continue;
                    }
                    for (int dy = 0; dy < scale; ++dy) {
                        for (int dx = 0; dx < scale; ++dx) {
                            const int x = gx + col * scale + dx;
                            const int y = top + row * scale + dy;
                            if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
                                std::uint8_t& c = at(x, y)[channel];
                                c = static_cast<std::uint8_t>(std::min(255, c + value));
                            }
                        }
                    }
                }
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fringelux_ae_about_image <output.png>\n");
        return 2;
    }
    Canvas canvas;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = canvas.at(x, y);
            p[0] = static_cast<std::uint8_t>(22 + x / 25);
            p[1] = static_cast<std::uint8_t>(24 + y / 10);
            p[2] = static_cast<std::uint8_t>(34 + (kWidth - x) / 20);
            p[3] = 255;
        }
    }
    const std::string title = "FRINGELUX";
    const int scale = 4;
    const int titleLeft = (kWidth - static_cast<int>(title.size()) * 6 * scale + scale) / 2;
    canvas.text(title, titleLeft - 2, 8, scale, 0, 230);  // red fringe to the left
    canvas.text(title, titleLeft, 8, scale, 1, 230);
    canvas.text(title, titleLeft + 2, 8, scale, 2, 230);  // blue fringe to the right
    const std::string subtitle = "CHROMATIC ABERRATION";
    const int subtitleLeft = (kWidth - static_cast<int>(subtitle.size()) * 6 + 1) / 2;
    for (int channel = 0; channel < 3; ++channel) {
        canvas.text(subtitle, subtitleLeft, 50, 1, channel, 170);
    }
    return stbi_write_png(argv[1], kWidth, kHeight, 4, canvas.rgba.data(), kWidth * 4) != 0 ? 0 : 1;
}
