// fringelux-make-icon: draws the OpenFX bundle's icon, a 128 x 128 RGBA PNG.
//
//   fringelux-make-icon <output.png>
//
// Three offset discs in red, green and blue on a transparent ground, blended additively: the
// effect's colour fringe as a picture. Anti-aliased edges, straight (not premultiplied) alpha.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <stb_image_write.h>

namespace {

constexpr int kSize = 128;

// Coverage of a disc of radius r around (cx, cy) at pixel (x, y), with a one-pixel soft edge.
double disc(double x, double y, double cx, double cy, double r) {
    const double distance = std::hypot(x - cx, y - cy);
    return std::clamp(r - distance + 0.5, 0.0, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fringelux-make-icon <output.png>\n");
        return 2;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize * kSize * 4));
    const double c = kSize / 2.0;
    const double r = kSize * 0.33;
    const double shift = kSize * 0.07;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double red = disc(px, py, c - shift, c, r);
            const double green = disc(px, py, c, c - shift * 0.6, r);
            const double blue = disc(px, py, c + shift, c, r);
            const double alpha = std::max({red, green, blue});
            auto* out = &rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
            const auto channel = [alpha](double value) {
                return static_cast<std::uint8_t>(std::lround(255.0 * (alpha > 0.0 ? value / alpha : 0.0)));
            };
            out[0] = channel(red);
            out[1] = channel(green);
            out[2] = channel(blue);
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * alpha));
        }
    }
    if (stbi_write_png(argv[1], kSize, kSize, 4, rgba.data(), kSize * 4) == 0) {
        std::fprintf(stderr, "fringelux-make-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
