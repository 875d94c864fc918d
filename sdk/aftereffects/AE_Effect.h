#pragma once
// The project's own declarations of the After Effects effect interface, limited to what the
// plug-in uses. Names and numeric values follow the published interface; the structure layouts
// are ours (the Linux build is driven by the project's own test host only).
#include <cstdint>

using A_char = char;
using A_u_char = std::uint8_t;
using A_short = std::int16_t;
using A_u_short = std::uint16_t;
using A_long = std::int32_t;
using A_u_long = std::uint32_t;
using PF_FpShort = float;

using PF_PixelFormat = A_long;

// Pixel-format codes: the four ASCII characters in memory order, read as a little-endian number.
enum : A_long {
    PF_PixelFormat_ARGB32 = 0x62677261,   // "argb": 8 bits per channel
    PF_PixelFormat_ARGB64 = 0x36316561,   // "ae16": 16 bits per channel, 0..32768
    PF_PixelFormat_ARGB128 = 0x32336561,  // "ae32": 32-bit float per channel
};

constexpr A_long PF_MAX_CHAN8 = 255;
constexpr A_long PF_MAX_CHAN16 = 32768;

struct PF_Pixel8 {
    A_u_char alpha, red, green, blue;
};
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
using PF_Pixel32 = PF_PixelFloat;
using PF_Pixel = PF_Pixel8;
using PF_PixelPtr = PF_Pixel*;

struct PF_LRect {
    A_long left, top, right, bottom;
};
using PF_UnionableRect = PF_LRect;

struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

using PF_WorldFlags = A_long;

// A host image: `height` rows of `width` pixels, row y at `data` + y x `rowbytes`.
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    PF_PixelPtr data;
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
};
using PF_EffectWorld = PF_LayerDef;
