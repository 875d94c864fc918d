#pragma once
// Conversion of whole frames between a host layout and the packed GPU array.
//
// The GPU array holds width x height `dv::PixHalf`, row pitch width x 8 bytes, top row first.
// A host frame has `height` rows of `width` pixels, `rowBytes` apart; bytes past the pixels of a
// row are never touched. Row bytes above PTRDIFF_MAX are a negative stride (a host's signed row
// bytes widened with their sign): the rows then go down in memory from the pointer given. Both
// functions return true on failure and then write nothing: an unknown `format`, a null pointer,
// a width or height below 1, host row bytes whose length is smaller than width x bytes per
// pixel, or rows that lie further apart than an address offset reaches. Nothing is logged here.
// Rows run in parallel; the caller's thread waits.
#include <cstddef>

#include "PixelFormat.h"
#include "Pixels.h"

namespace fringelux {

bool convertToGPU(const void* src, std::size_t srcRowBytes, dv::PixHalf* dst, int width, int height,
                  PixelFormat format);

bool convertFromGPU(const dv::PixHalf* src, void* dst, std::size_t dstRowBytes, int width, int height,
                    PixelFormat format);

}  // namespace fringelux
