#pragma once
// Pixel structures of the host layouts and of the GPU side.
//
// `ae::` pixels are in After Effects channel order (alpha, red, green, blue), `dv::` pixels in
// OpenFX order (red, green, blue, alpha). Half-float channels hold their IEEE 754 binary16 bit
// pattern. The structures have no padding: their sizes are the bytes per pixel of their
// `PixelFormat`, which the conversions and the host adapters rely on. `dv::PixHalf` is also the
// element of the GPU textures and of the packed arrays uploaded and read back.
#include <cstdint>

namespace ae {

struct Pix8 {
    std::uint8_t alpha, red, green, blue;
};
struct Pix16 {
    std::uint16_t alpha, red, green, blue;
};
struct PixHalf {
    std::uint16_t alpha, red, green, blue;
};
struct Pix32 {
    float alpha, red, green, blue;
};

}  // namespace ae

namespace dv {

struct Pix8 {
    std::uint8_t red, green, blue, alpha;
};
struct Pix16 {
    std::uint16_t red, green, blue, alpha;
};
struct PixHalf {
    std::uint16_t red, green, blue, alpha;
};
struct Pix32 {
    float red, green, blue, alpha;
};

}  // namespace dv

static_assert(sizeof(ae::Pix8) == 4 && sizeof(dv::Pix8) == 4);
static_assert(sizeof(ae::Pix16) == 8 && sizeof(dv::Pix16) == 8);
static_assert(sizeof(ae::PixHalf) == 8 && sizeof(dv::PixHalf) == 8);
static_assert(sizeof(ae::Pix32) == 16 && sizeof(dv::Pix32) == 16);
