#pragma once
// The test host's drawing target: an RGBA image (8 bits per channel, straight alpha, top row
// first) with the few operations its Drawbot suites need. Every operation clips to the image and
// blends "source over" with the colour's alpha; coverage at shape edges comes from 4 x 4
// sub-samples per pixel, so shapes look as a real host draws them without being pixel-exact
// across rasterisers.
#include <cstdint>
#include <string>
#include <vector>

namespace aehost {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

struct PointF {
    float x = 0, y = 0;
};

// A path as closed or open polygons (curves already flattened).
using Polygon = std::vector<PointF>;

class Canvas {
public:
    Canvas(int width, int height, Rgba background);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return pixels_; }
    // Channel values of one pixel as 0..255 (r, g, b, a).
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba colour);

    // Fills the polygons with the non-zero (winding) or even-odd rule.
    void fillPolygons(const std::vector<Polygon>& polygons, Rgba colour, bool winding);
    // Blends `colour` onto one pixel with the given coverage (0..1).
    void blend(int x, int y, Rgba colour, float coverage);

    // Writes the canvas as an 8-bit RGBA PNG; false when the file cannot be written.
    bool savePng(const std::string& path) const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace aehost
