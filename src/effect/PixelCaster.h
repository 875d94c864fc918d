#pragma once
// Per-pixel converters between the host pixel structures and the GPU element `dv::PixHalf`.
//
// `PixelCaster<Src, dv::PixHalf>` exists for the eight host structures and
// `PixelCaster<dv::PixHalf, Dst>` for the seven others (the half-to-half instance serves both
// directions). `convert` has the signature of the row loop's per-pixel function; `refcon`, `x`
// and `y` are unused and the result is always false (a pixel cannot fail).
//
// Into the GPU: each channel becomes a float (integers exactly), is scaled in single precision
// (8-bit / 255, After Effects 16-bit x 2^-15, OpenFX 16-bit / 65535, floats as they are) and is
// rounded to binary16. Out of the GPU: each half is widened exactly and scaled back (8-bit
// x 255 + 0.5, After Effects 16-bit x 32768, OpenFX 16-bit x 65535 + 0.5, truncated toward zero).
// A scaled value outside the channel range is clamped to it, a NaN gives 0; in-range input never
// produces one.
#include <cstdint>

#include "Half.h"
#include "Pixels.h"

namespace fringelux::detail {

struct Rgba {
    float r, g, b, a;
};

// Channel rules per host structure: how its channels become floats and come back.
template <class Pixel>
struct ChannelRule;

// Truncation toward zero with clamping to 0..max; NaN gives 0.
template <class Int>
inline Int clampTruncate(float value, float max) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= max) {
        return static_cast<Int>(max);
    }
    return static_cast<Int>(value);
}

struct U8Rule {
    using Rule = U8Rule;  // names the rule of a ChannelRule specialisation
    static float in(std::uint8_t v) { return static_cast<float>(v) / 255.0f; }
    static std::uint8_t out(float x) { return clampTruncate<std::uint8_t>(x * 255.0f + 0.5f, 255.0f); }
};
struct AeU16Rule {
    using Rule = AeU16Rule;  // names the rule of a ChannelRule specialisation
    static float in(std::uint16_t v) { return static_cast<float>(v) * 0.000030517578125f; }
    static std::uint16_t out(float x) { return clampTruncate<std::uint16_t>(x * 32768.0f, 32768.0f); }
};
struct DvU16Rule {
    using Rule = DvU16Rule;  // names the rule of a ChannelRule specialisation
    static float in(std::uint16_t v) { return static_cast<float>(v) / 65535.0f; }
    static std::uint16_t out(float x) { return clampTruncate<std::uint16_t>(x * 65535.0f + 0.5f, 65535.0f); }
};
struct HalfRule {
    using Rule = HalfRule;  // names the rule of a ChannelRule specialisation
    static float in(std::uint16_t v) { return half::halfToFloat(v); }
    static std::uint16_t out(float x) { return half::floatToHalf(x); }
};
struct F32Rule {
    using Rule = F32Rule;  // names the rule of a ChannelRule specialisation
    static float in(float v) { return v; }
    static float out(float x) { return x; }
};

template <>
struct ChannelRule<ae::Pix8> : U8Rule {};
template <>
struct ChannelRule<dv::Pix8> : U8Rule {};
template <>
struct ChannelRule<ae::Pix16> : AeU16Rule {};
template <>
struct ChannelRule<dv::Pix16> : DvU16Rule {};
template <>
struct ChannelRule<ae::PixHalf> : HalfRule {};
template <>
struct ChannelRule<dv::PixHalf> : HalfRule {};
template <>
struct ChannelRule<ae::Pix32> : F32Rule {};
template <>
struct ChannelRule<dv::Pix32> : F32Rule {};

template <class Pixel>
inline Rgba toFloats(const Pixel& p) {
    using Rule = ChannelRule<Pixel>;
    return {Rule::in(p.red), Rule::in(p.green), Rule::in(p.blue), Rule::in(p.alpha)};
}

template <class Pixel>
inline void fromFloats(const Rgba& c, Pixel& p) {
    using Rule = ChannelRule<Pixel>;
    p.red = Rule::out(c.r);
    p.green = Rule::out(c.g);
    p.blue = Rule::out(c.b);
    p.alpha = Rule::out(c.a);
}

}  // namespace fringelux::detail

template <class Src, class Dst>
struct PixelCaster {
    static bool convert(void* refcon, int x, int y, Src* in, Dst* out) {
        (void)refcon;
        (void)x;
        (void)y;
        fringelux::detail::fromFloats(fringelux::detail::toFloats(*in), *out);
        return false;
    }
};
