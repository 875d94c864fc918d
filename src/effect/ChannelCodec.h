#pragma once
// Fast per-channel forms of the `PixelCaster` rules, bit-identical to them.
//
// `ChannelCodec<Pixel>` turns one channel of a host structure into the half pattern the GPU
// array holds (`toHalf`) and one half pattern back into a channel (`fromHalf`), with exactly
// the result of `floatToHalf(ChannelRule<Pixel>::in(v))` and `ChannelRule<Pixel>::out(
// halfToFloat(h))`. Integer channels and the way back from the 65536 half patterns have a
// finite domain, so they are looked up in tables filled once (on first use, thread-safe) by
// running the rule itself on every input in the default floating-point environment (IEEE
// rounding to nearest, whatever state the first converting thread was left in); halves only set the quiet bit
// of a NaN (what widening and narrowing again does); floats use the shared narrowing and widening. A codec is
// cheap to construct (it fetches the table pointers) and is made once per conversion, not per pixel.
#include <array>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <memory>

#include "Half.h"
#include "PixelCaster.h"
#include "Pixels.h"
#include "VectorFloatState.h"

namespace fringelux::detail {

// Holds the calling thread in the default floating-point environment (round to nearest, no
// flush-to-zero) while the tables are filled, so that their single-precision scaling does not
// depend on the state a host left on the thread that converts first. The processor's vector
// control state (on x86 the SSE control register) is saved and put back on its own: `fegetround` reads the
// x87 unit alone, so setting that mode back would hand both units the x87 one, and MinGW's environment
// functions leave the SSE rounding mode alone. A host may well keep the two units in different modes.
class DefaultFloatEnvironment {
public:
    DefaultFloatEnvironment() : rounding_(std::fegetround()), caller_(currentEnvironment()) {
        std::fesetenv(FE_DFL_ENV);
        std::fesetround(FE_TONEAREST);  // both units, also where the environment leaves SSE alone
    }
    ~DefaultFloatEnvironment() {
        std::fesetenv(&caller_);
        std::fesetround(rounding_);
    }
    DefaultFloatEnvironment(const DefaultFloatEnvironment&) = delete;
    DefaultFloatEnvironment& operator=(const DefaultFloatEnvironment&) = delete;

private:
    static std::fenv_t currentEnvironment() {
        std::fenv_t environment{};
        std::fegetenv(&environment);
        return environment;
    }

    int rounding_;
    std::fenv_t caller_;
    // Last: saved once the caller's environment is, and put back after the destructor's body
    // (members end after it), so the calls there cannot leave their changes to it behind.
    DefaultVectorFloatState vector_;
};

// Every input of an integer channel type, narrowed into the GPU's half.
template <class Rule, class Channel>
const std::uint16_t* intoHalfTable() {
    constexpr std::size_t kSize = std::size_t{std::numeric_limits<Channel>::max()} + 1;
    static const std::unique_ptr<const std::array<std::uint16_t, kSize>> table = [] {
        const DefaultFloatEnvironment defaults;
        auto values = std::make_unique<std::array<std::uint16_t, kSize>>();
        for (std::size_t v = 0; v < kSize; ++v) {
            (*values)[v] = half::floatToHalf(Rule::in(static_cast<Channel>(v)));
        }
        return std::unique_ptr<const std::array<std::uint16_t, kSize>>(std::move(values));
    }();
    return table->data();
}

// Every half pattern, widened and turned into an integer channel.
template <class Rule, class Channel>
const Channel* fromHalfTable() {
    constexpr std::size_t kSize = 65536;
    static const std::unique_ptr<const std::array<Channel, kSize>> table = [] {
        const DefaultFloatEnvironment defaults;
        auto values = std::make_unique<std::array<Channel, kSize>>();
        for (std::size_t h = 0; h < kSize; ++h) {
            (*values)[h] = Rule::out(half::halfToFloat(static_cast<std::uint16_t>(h)));
        }
        return std::unique_ptr<const std::array<Channel, kSize>>(std::move(values));
    }();
    return table->data();
}

// Widening and narrowing again keeps every pattern but a NaN, which comes back quiet.
inline std::uint16_t requantizeHalf(std::uint16_t h) {
    return (h & 0x7FFFu) > 0x7C00u ? static_cast<std::uint16_t>(h | 0x0200u) : h;
}

template <class Rule, class Channel>
class TableCodec {
public:
    TableCodec() : into_(intoHalfTable<Rule, Channel>()), from_(fromHalfTable<Rule, Channel>()) {}
    std::uint16_t toHalf(Channel v) const { return into_[v]; }
    Channel fromHalf(std::uint16_t h) const { return from_[h]; }

private:
    const std::uint16_t* into_;
    const Channel* from_;
};

struct HalfCodec {
    static std::uint16_t toHalf(std::uint16_t v) { return requantizeHalf(v); }
    static std::uint16_t fromHalf(std::uint16_t h) { return requantizeHalf(h); }
};

struct FloatCodec {
    static std::uint16_t toHalf(float v) { return half::floatToHalf(v); }
    static float fromHalf(std::uint16_t h) { return half::halfToFloat(h); }
};

// The codec of each channel rule; a host structure takes the codec of its rule.
template <class Rule>
struct CodecOf;
template <>
struct CodecOf<U8Rule> : TableCodec<U8Rule, std::uint8_t> {};
template <>
struct CodecOf<AeU16Rule> : TableCodec<AeU16Rule, std::uint16_t> {};
template <>
struct CodecOf<DvU16Rule> : TableCodec<DvU16Rule, std::uint16_t> {};
template <>
struct CodecOf<HalfRule> : HalfCodec {};
template <>
struct CodecOf<F32Rule> : FloatCodec {};

template <class Pixel>
using ChannelCodec = CodecOf<typename ChannelRule<Pixel>::Rule>;

// One host pixel into the GPU element, channels reordered to RGBA.
template <class Src>
struct IntoGpuPixel {
    ChannelCodec<Src> codec;
    void operator()(const Src& in, dv::PixHalf& out) const {
        out.red = codec.toHalf(in.red);
        out.green = codec.toHalf(in.green);
        out.blue = codec.toHalf(in.blue);
        out.alpha = codec.toHalf(in.alpha);
    }
};

// One GPU element into a host pixel.
template <class Dst>
struct FromGpuPixel {
    ChannelCodec<Dst> codec;
    void operator()(const dv::PixHalf& in, Dst& out) const {
        out.red = codec.fromHalf(in.red);
        out.green = codec.fromHalf(in.green);
        out.blue = codec.fromHalf(in.blue);
        out.alpha = codec.fromHalf(in.alpha);
    }
};

}  // namespace fringelux::detail
