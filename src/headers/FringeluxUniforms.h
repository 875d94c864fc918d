#pragma once
// The uniform block of the chromatic-aberration shader, byte for byte as the WGSL `Uniforms`
// struct lays it out (src/shaders/Uniforms.wgsl). It is a GPU buffer format: the offsets are
// fixed and checked below. The host adapters zero the whole block and then fill the parameter
// members (samples .. direction, border_type); the frame render function writes `resolution`
// and `pix_size`. `border_width` and the padding stay 0.
#include <cstddef>
#include <cstdint>

struct FringeluxVec2 {
    float x, y;
};

struct alignas(16) FringeluxUniforms {
    FringeluxVec2 resolution;    // input width and height in pixels
    FringeluxVec2 pix_size;      // 1 / width, 1 / height
    std::uint32_t samples;       // samples per channel, 1..64
    float strength;              // displacement strength (Strength / 100)
    float overlap;               // channel separation (Separation / 100)
    float power;                 // edge-attraction exponent
    std::uint32_t direction;     // 0 Both, 1 Inward, 2 Outward
    std::uint32_t border_width;  // always 0
    std::uint32_t border_type;   // 0 Transparency, 1 Mirror Repeat, 2 Clamp to Edge, 3 Repeat
    std::uint32_t padding_;      // rounds the struct up to the WGSL size of 48
};

static_assert(sizeof(FringeluxUniforms) == 48);
static_assert(alignof(FringeluxUniforms) == 16);
static_assert(offsetof(FringeluxUniforms, resolution) == 0);
static_assert(offsetof(FringeluxUniforms, pix_size) == 8);
static_assert(offsetof(FringeluxUniforms, samples) == 16);
static_assert(offsetof(FringeluxUniforms, strength) == 20);
static_assert(offsetof(FringeluxUniforms, overlap) == 24);
static_assert(offsetof(FringeluxUniforms, power) == 28);
static_assert(offsetof(FringeluxUniforms, direction) == 32);
static_assert(offsetof(FringeluxUniforms, border_width) == 36);
static_assert(offsetof(FringeluxUniforms, border_type) == 40);
