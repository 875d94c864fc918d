#pragma once
// IEEE 754 binary16 <-> binary32, shared by every pixel converter.
//
// `halfToFloat` is exact for every one of the 65536 patterns (infinities, NaNs with their payload
// shifted up by 13 bits, subnormals). It is table-driven: three look-ups and one addition.
// `floatToHalf` rounds to nearest, ties to even: magnitudes from 65520 up give an infinity,
// magnitudes of 2^-25 or less a signed zero, a NaN a quiet NaN of the same sign.
#include <array>
#include <bit>
#include <cstdint>

namespace fringelux::half {

namespace detail {

// Normalised float bits of the subnormal half mantissa m (value m x 2^-24).
constexpr std::uint32_t subnormalBits(std::uint32_t m) {
    std::uint32_t mantissa = m << 13;
    std::uint32_t exponent = 0;
    while ((mantissa & 0x00800000u) == 0) {
        exponent -= 0x00800000u;
        mantissa <<= 1;
    }
    mantissa &= ~0x00800000u;
    exponent += 0x38800000u;
    return mantissa | exponent;
}

// Entry 0 is 0, 1..1023 the subnormal mantissas, 1024 + m the normal mantissa m.
constexpr std::array<std::uint32_t, 2048> makeMantissaTable() {
    std::array<std::uint32_t, 2048> table{};
    for (std::uint32_t i = 1; i < 1024; ++i) {
        table[i] = subnormalBits(i);
    }
    for (std::uint32_t i = 1024; i < 2048; ++i) {
        table[i] = 0x38000000u + ((i - 1024u) << 13);
    }
    return table;
}

// Indexed by sign and exponent (the top six bits of the half).
constexpr std::array<std::uint32_t, 64> makeExponentTable() {
    std::array<std::uint32_t, 64> table{};
    for (std::uint32_t i = 1; i < 31; ++i) {
        table[i] = i << 23;
        table[i + 32] = 0x80000000u + (i << 23);
    }
    table[31] = 0x47800000u;
    table[32] = 0x80000000u;
    table[63] = 0xC7800000u;
    return table;
}

constexpr std::array<std::uint16_t, 64> makeOffsetTable() {
    std::array<std::uint16_t, 64> table{};
    for (auto& entry : table) {
        entry = 1024;
    }
    table[0] = 0;
    table[32] = 0;
    return table;
}

inline constexpr std::array<std::uint32_t, 2048> kMantissa = makeMantissaTable();
inline constexpr std::array<std::uint32_t, 64> kExponent = makeExponentTable();
inline constexpr std::array<std::uint16_t, 64> kOffset = makeOffsetTable();

}  // namespace detail

inline std::uint32_t halfToFloatBits(std::uint16_t h) {
    const unsigned top = static_cast<unsigned>(h) >> 10;
    return detail::kMantissa[detail::kOffset[top] + (h & 0x3FFu)] + detail::kExponent[top];
}

inline float halfToFloat(std::uint16_t h) {
    return std::bit_cast<float>(halfToFloatBits(h));
}

inline std::uint16_t floatToHalf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;

    if (magnitude > 0x7F800000u) {  // NaN: keep the sign and the top payload bits, force quiet
        return static_cast<std::uint16_t>(sign | 0x7E00u | ((magnitude >> 13) & 0x3FFu));
    }
    if (magnitude >= 0x477FF000u) {  // 65520 and above, infinity included
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    if (magnitude < 0x38800000u) {       // below 2^-14: subnormal or zero
        if (magnitude <= 0x33000000u) {  // 2^-25 or less
            return sign;
        }
        const std::uint32_t exponent = magnitude >> 23;  // 102 .. 112
        const std::uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
        const std::uint32_t shift = 126u - exponent;  // 14 .. 24
        std::uint32_t result = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
        const std::uint32_t halfway = 1u << (shift - 1u);
        if (rest > halfway || (rest == halfway && (result & 1u) != 0)) {
            ++result;  // may carry into the smallest normal, which is the right pattern
        }
        return static_cast<std::uint16_t>(sign | result);
    }
    // Normal range: rebias the exponent (127 - 15) and round the 13 dropped bits to nearest
    // even without a branch: adding 0xFFF plus the kept lowest bit carries into bit 13 exactly
    // when the dropped bits exceed half an ulp, or equal it with an odd result. A carry out of
    // the mantissa raises the exponent, up to the infinity pattern, as it should.
    const std::uint32_t odd = (magnitude >> 13) & 1u;
    const std::uint32_t result = (magnitude - 0x38000000u + 0x0FFFu + odd) >> 13;
    return static_cast<std::uint16_t>(sign | result);
}

}  // namespace fringelux::half
