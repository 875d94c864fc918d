#pragma once
// `qv::dv::PixHalf`: one RGBA pixel of four IEEE 754 binary16 values (red, green, blue,
// alpha; 8 bytes, no gaps) stored as their raw bit patterns. It is the element of the
// engine's RGBA16Float textures and of the pixel arrays that are uploaded and read back.
#include <cstdint>

namespace qv::dv {

struct PixHalf {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    std::uint16_t alpha;
};

static_assert(sizeof(PixHalf) == 8, "PixHalf must be four packed binary16 values");

}  // namespace qv::dv
