/*
 * Rasterises polygons into an 8-bit RGBA buffer and saves it as a PNG. A fill clips the shape's
 * bounding box to the image, tests a grid of sample points in each pixel against the outlines, and
 * passes the covered share on to be blended over the stored pixel. Setting a pixel replaces it
 * instead, which is how the background is laid down. Colours are rounded to bytes at each write,
 * so later drawing works on the rounded result of earlier drawing.
 */
#include "Canvas.h"

// The PNG writer is compiled into this unit only (static functions): programs that link the
// plug-in's own units or the tools' stb copy meet no second definition.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace aehost {

namespace {

// Samples per axis: 4 gives 16 points per pixel, so coverage moves in steps of 1/16.
constexpr int kSubSamples = 4;

// Clamping first keeps an out-of-range channel from wrapping in the cast. 0.5 becomes 127.5 and
// rounds to 128.
std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The winding number of the polygons at (x, y): crossings of a ray towards +x.
int windingAt(const std::vector<Polygon>& polygons, float x, float y, bool winding) {
    int count = 0;
    for (const Polygon& polygon : polygons) {
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const PointF& a = polygon[i];
            // The modulo joins the last point to the first, so open polygons fill as if closed.
            const PointF& b = polygon[(i + 1) % n];
            // Counting one end of the edge but not the other makes a shared vertex count once. It
            // also skips horizontal edges, which would divide by zero below.
            if ((a.y <= y) == (b.y <= y)) {
                continue;
            }
            const float crossX = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (crossX > x) {
                count += b.y > a.y ? 1 : -1;
            }
        }
    }
    // Two nested squares drawn the same way round count 2 in the middle: filled by winding, a hole
    // by even-odd.
    return winding ? count : (count & 1);
}

}  // namespace

Canvas::Canvas(int width, int height, Rgba background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            setPixel(x, y, background);
        }
    }
}

std::uint32_t Canvas::pixel(int x, int y) const {
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                      static_cast<std::size_t>(x)) *
                                     4];
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void Canvas::setPixel(int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                static_cast<std::size_t>(x)) *
                               4];
    p[0] = toByte(colour.r);
    p[1] = toByte(colour.g);
    p[2] = toByte(colour.b);
    p[3] = toByte(colour.a);
}

void Canvas::blend(int x, int y, Rgba colour, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f) {
        return;
    }
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                static_cast<std::size_t>(x)) *
                               4];
    // Coverage acts as extra transparency by scaling the source alpha.
    const float srcA = std::clamp(colour.a * std::min(coverage, 1.0f), 0.0f, 1.0f);
    const float dstA = static_cast<float>(p[3]) / 255.0f;
    const float outA = srcA + dstA * (1.0f - srcA);
    const float channels[3] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < 3; ++c) {
        const float dst = static_cast<float>(p[c]) / 255.0f;
        // The division returns to straight alpha; two transparent inputs would divide by zero,
        // hence the 0. Opaque white at coverage 0.5 over opaque black gives outA 1 and channels of
        // 0.5.
        const float out = outA > 0.0f ? (channels[c] * srcA + dst * dstA * (1.0f - srcA)) / outA : 0.0f;
        p[c] = toByte(out);
    }
    p[3] = toByte(outA);
}

void Canvas::fillPolygons(const std::vector<Polygon>& polygons, Rgba colour, bool winding) {
    // The box starts inside out, so with no points x0 is the width, x1 is 0 and nothing is drawn.
    float minX = static_cast<float>(width_), minY = static_cast<float>(height_), maxX = 0, maxY = 0;
    for (const Polygon& polygon : polygons) {
        for (const PointF& p : polygon) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    // Rounding outwards keeps partly covered pixels: a shape from 1.25 to 2.5 visits columns 1 and
    // 2.
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(maxX)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(maxY)));
    constexpr float step = 1.0f / kSubSamples;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSubSamples; ++sy) {
                for (int sx = 0; sx < kSubSamples; ++sx) {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) * step;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) * step;
                    inside += windingAt(polygons, px, py, winding) != 0 ? 1 : 0;
                }
            }
            blend(x, y, colour, static_cast<float>(inside) / (kSubSamples * kSubSamples));
        }
    }
}

bool Canvas::savePng(const std::string& path) const {
    return stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4) != 0;
}

}  // namespace aehost
