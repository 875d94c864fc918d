#pragma once
// The pieces of the dimmed fallback frame that the After Effects builds show when a frame cannot
// be rendered (the overlay itself is WarningOverlay.h).
//
// `fallbackWarningLines` gives the three plate lines for an input of the given size, read from
// the GPU engine: "FRAME SIZE NOT SUPPORTED" (or "READBACK TOO LARGE" when the engine's render
// warning, copied under its lock, mentions "readback"), then "<w>X<h> > MAX <n>" with the device's
// texture limit (or "REDUCE FRAME SIZE" when the limit is undefined), then "REDUCE FRAME SIZE".
//
// `copyIntoFallbackFrame` clears the output and copies the part of the input that overlaps it,
// the input placed at its origin. `bytesPerPixel` 0 (a format without a fallback) does nothing.
// Rows are stepped by each image's own signed row bytes, so bottom-up images (negative strides)
// work too. It never touches memory outside the images: an output whose rows are shorter than
// its pixels (|rowBytes| < width x bytes per pixel) is left alone, and an input with such rows is
// not read (the output is still cleared). A positive output stride clears rowBytes x height bytes
// from `data` (padding included); a negative one clears only the pixels of each row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SimpleWorld.h"

namespace fringelux {

std::vector<std::string> fallbackWarningLines(std::int32_t inputWidth, std::int32_t inputHeight);

void copyIntoFallbackFrame(const SimpleWorld& input, const SimpleWorld& output, std::size_t bytesPerPixel);

// True when the image's rows hold its pixels: data set, width and height positive and
// |rowBytes| >= width x bytesPerPixel (a zero bytesPerPixel is never usable).
bool rowsHoldPixels(const SimpleWorld& world, std::size_t bytesPerPixel);

}  // namespace fringelux
