#pragma once
// IEEE 754 binary16 conversions of the test host, written arithmetically (frexp / ldexp and the
// current rounding mode, round to nearest even) so that they share nothing with the plug-in.
#include <cmath>
#include <cstdint>
#include <limits>

namespace ofxhost {

inline float halfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    double magnitude = 0.0;
    if (exponent == 0x1F) {
        magnitude = mantissa == 0 ? std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::quiet_NaN();
    } else if (exponent == 0) {
        magnitude = std::ldexp(static_cast<double>(mantissa), -24);
    } else {
        magnitude = std::ldexp(static_cast<double>(1024 + mantissa), exponent - 25);
    }
    return static_cast<float>((h & 0x8000) != 0 ? -magnitude : magnitude);
}

inline std::uint16_t floatToHalf(float value) {
    const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value)) {
        return static_cast<std::uint16_t>(sign | 0x7E00);
    }
    const double a = std::fabs(static_cast<double>(value));
    if (a >= 65520.0) {
        return static_cast<std::uint16_t>(sign | 0x7C00);
    }
    if (a < std::ldexp(1.0, -14)) {  // subnormal (rounding may reach the smallest normal)
        return static_cast<std::uint16_t>(sign | static_cast<int>(std::nearbyint(std::ldexp(a, 24))));
    }
    int e = 0;
    const double fraction = std::frexp(a, &e);  // a = fraction x 2^e, fraction in [0.5, 1)
    int exponent = e - 1;
    int mantissa = static_cast<int>(std::nearbyint((fraction * 2.0 - 1.0) * 1024.0));
    if (mantissa == 1024) {
        mantissa = 0;
        ++exponent;
    }
    return static_cast<std::uint16_t>(sign | ((exponent + 15) << 10) | mantissa);
}

}  // namespace ofxhost
