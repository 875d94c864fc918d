// fringelux-make-sample: writes the synthetic sample frame shipped in samples/ (a PNG).
//
//   fringelux-make-sample <output.png> [width height]
//
// High-contrast shapes on a dark gradient (rings, bars, a grid, a checkerboard), so that the
// colour fringes of the effect show near the frame edges.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace {

struct Colour {
    double r, g, b;
};

Colour pixel(double x, double y, int width, int height) {
    const double u = x / width;
    const double v = y / height;
    Colour c{0.05 + 0.10 * u, 0.06 + 0.08 * v, 0.16 + 0.12 * (1.0 - u)};

    // A thin white grid.
    if (std::fmod(x, 40.0) < 1.5 || std::fmod(y, 40.0) < 1.5) {
        c = {0.55, 0.58, 0.62};
    }
    // A checkerboard in the top-left corner.
    if (x < 96 && y < 64 && ((static_cast<int>(x) / 8 + static_cast<int>(y) / 8) % 2 == 0)) {
        c = {0.95, 0.95, 0.95};
    }
    // Vertical white bars near the right edge.
    if (x > width - 90 && std::fmod(x, 14.0) < 5.0 && y > 30 && y < height - 30) {
        c = {1.0, 1.0, 1.0};
    }
    // Concentric rings around the centre.
    const double dx = x - width * 0.5;
    const double dy = y - height * 0.5;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r < height * 0.42 && std::fmod(r, 22.0) < 4.0) {
        c = {1.0, 0.97, 0.9};
    }
    // A solid warm disc off centre and a bright bottom band.
    const double ex = x - width * 0.22;
    const double ey = y - height * 0.72;
    if (ex * ex + ey * ey < 30.0 * 30.0) {
        c = {0.98, 0.55, 0.12};
    }
    if (y > height - 14 && x > width * 0.3 && x < width * 0.7) {
        c = {0.2, 0.85, 1.0};
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: fringelux-make-sample <output.png> [width height]\n");
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 480;
    const int height = argc == 4 ? std::atoi(argv[3]) : 270;
    if (width < 16 || height < 16 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "fringelux-make-sample: width and height must be 16..8192\n");
        return 2;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // 2 x 2 supersampling keeps the shapes' edges smooth.
            Colour sum{0, 0, 0};
            for (const double oy : {0.25, 0.75}) {
                for (const double ox : {0.25, 0.75}) {
                    const Colour c = pixel(x + ox, y + oy, width, height);
                    sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
                }
            }
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)) *
                                    4];
            p[0] = static_cast<std::uint8_t>(std::lround(sum.r * 255.0));
            p[1] = static_cast<std::uint8_t>(std::lround(sum.g * 255.0));
            p[2] = static_cast<std::uint8_t>(std::lround(sum.b * 255.0));
            p[3] = 255;
        }
    }
    if (stbi_write_png(argv[1], width, height, 4, rgba.data(), width * 4) == 0) {
        std::fprintf(stderr, "fringelux-make-sample: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
