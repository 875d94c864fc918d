#pragma once
// An independent CPU model of the chromatic-aberration pass, for whole-frame comparisons with
// the GPU: the same arithmetic in double precision, with bilinear filtering and the four edge
// modes as Vulkan defines them (wrapping applied to the two integer texel indices).
#include <vector>

#include "FringeluxUniforms.h"

namespace effecttest {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // top row first

    Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The output the shader should produce for `input` (values as uploaded, i.e. half-quantised).
Frame modelChromatic(const Frame& input, const FringeluxUniforms& u);

// The largest difference of any channel between horizontally or vertically adjacent pixels.
double largestNeighbourStep(const Frame& frame);

}  // namespace effecttest
