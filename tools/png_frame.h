#pragma once
// PNG files as host frames for the render tool.
//
// `loadPng` reads an 8- or 16-bit PNG (grey, grey + alpha, RGB or RGBA) into float RGBA with
// channels in 0..1 (alpha 1 where the file has none) and reports whether the file had 16 bits
// per channel. `encodeHost` / `decodeHost` move such a frame into and out of a host image of any
// `PixelFormat` (rows packed, no padding). `savePng` writes an 8-bit RGBA PNG.
#include <cstdint>
#include <string>
#include <vector>

#include "PixelFormat.h"

namespace tool {

struct FloatFrame {
    int width = 0;
    int height = 0;
    bool sixteenBit = false;
    std::vector<float> rgba;  // 4 values per pixel, top row first
};

// False with `error` set when the file cannot be read or decoded.
bool loadPng(const std::string& path, FloatFrame& frame, std::string& error);
bool savePng(const std::string& path, const FloatFrame& frame, std::string& error);

std::vector<std::uint8_t> encodeHost(const FloatFrame& frame, PixelFormat format);
FloatFrame decodeHost(const std::vector<std::uint8_t>& bytes, int width, int height, PixelFormat format);

}  // namespace tool
