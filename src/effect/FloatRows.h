#pragma once
// Whole-row conversions between 32-bit float host pixels and the GPU's half-float element.
//
// Each kernel converts `count` pixels (count >= 0) from `in` to `out` with exactly the result
// of the per-pixel codec (ChannelCodec.h): narrowing rounds to nearest even as `floatToHalf`
// does, widening gives `halfToFloat`'s bits for every pattern (signalling NaNs stay signalling).
// The ARGB structures are reordered to RGBA and back. Pointers need no alignment; the buffers
// must not overlap. The results do not depend on the thread's floating-point control state
// (flush-to-zero, denormals-are-zero, rounding mode).
//
// `floatRows()` is the set the conversions use, chosen once: the CPU's half-conversion
// instructions where it has them, else the scalar set. Both sets are reachable on their own
// so that tests can hold them against each other.
#include <cstdint>

#include "Pixels.h"

namespace fringelux::detail {

struct FloatRowKernels {
    const char* name;
    void (*aeIntoGpu)(const ae::Pix32* in, dv::PixHalf* out, int count);
    void (*dvIntoGpu)(const dv::Pix32* in, dv::PixHalf* out, int count);
    void (*gpuIntoAe)(const dv::PixHalf* in, ae::Pix32* out, int count);
    void (*gpuIntoDv)(const dv::PixHalf* in, dv::Pix32* out, int count);
};

// One pixel at a time through the shared narrowing and widening.
const FloatRowKernels& scalarFloatRows();

// The CPU's vector half conversions (x86 F16C), or null when this CPU or build has none.
const FloatRowKernels* hardwareFloatRows();

const FloatRowKernels& floatRows();

}  // namespace fringelux::detail
