#pragma once
// A host image as the effect core sees it. It does not own the pixels.
//
// Row y starts y x `rowBytes` bytes after `data`. `originX` / `originY` are read on the input
// image only: the output column and row at which the input's left column and top row lie.
#include <cstdint>

namespace fringelux {

struct SimpleWorld {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
    void* data = nullptr;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
};

}  // namespace fringelux
