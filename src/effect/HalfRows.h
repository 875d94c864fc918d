#pragma once
// Whole-row conversions between host pixels and the GPU's half-float element.
//
// Each kernel converts `count` pixels (count >= 0) from `in` to `out` with exactly the result
// of the per-pixel codec (ChannelCodec.h), and so of `PixelCaster`: into the GPU every channel
// scaled in single precision and rounded to nearest even as `floatToHalf` does; out of the GPU
// `halfToFloat`'s bits for every pattern (signalling NaNs stay signalling). The ARGB structures
// are reordered to RGBA and back. Pointers need no alignment; the buffers must not overlap.
// The results do not depend on the calling thread's floating-point control state
// (flush-to-zero, denormals-are-zero, rounding mode), which the kernels leave as they found it.
//
// `halfRows()` is the set the conversions use, chosen once: the CPU's vector half conversions
// where it has them, else the scalar set. Both sets are reachable on their own so that tests
// can hold them against each other. The half formats have no kernel here: the codec converts
// them pixel by pixel.
#include <type_traits>

#include "Pixels.h"

namespace fringelux::detail {

template <class Src>
using IntoGpuKernel = void (*)(const Src* in, dv::PixHalf* out, int count);
template <class Dst>
using FromGpuKernel = void (*)(const dv::PixHalf* in, Dst* out, int count);

struct HalfRowKernels {
    const char* name;
    IntoGpuKernel<ae::Pix8> ae8IntoGpu;
    IntoGpuKernel<dv::Pix8> dv8IntoGpu;
    IntoGpuKernel<ae::Pix16> ae16IntoGpu;
    IntoGpuKernel<dv::Pix16> dv16IntoGpu;
    IntoGpuKernel<ae::Pix32> ae32IntoGpu;
    IntoGpuKernel<dv::Pix32> dv32IntoGpu;
    FromGpuKernel<ae::Pix8> gpuIntoAe8;
    FromGpuKernel<dv::Pix8> gpuIntoDv8;
    FromGpuKernel<ae::Pix16> gpuIntoAe16;
    FromGpuKernel<dv::Pix16> gpuIntoDv16;
    FromGpuKernel<ae::Pix32> gpuIntoAe32;
    FromGpuKernel<dv::Pix32> gpuIntoDv32;

    // The kernel for a host structure, or null when it has none.
    template <class Src>
    IntoGpuKernel<Src> intoGpu() const;
    template <class Dst>
    FromGpuKernel<Dst> fromGpu() const;
};

// One pixel at a time through the codec.
const HalfRowKernels& scalarHalfRows();

// The CPU's vector half conversions (x86 F16C), or null when this CPU or build has none.
const HalfRowKernels* hardwareHalfRows();

const HalfRowKernels& halfRows();

template <class Src>
IntoGpuKernel<Src> HalfRowKernels::intoGpu() const {
    if constexpr (std::is_same_v<Src, ae::Pix8>) {
        return ae8IntoGpu;
    } else if constexpr (std::is_same_v<Src, dv::Pix8>) {
        return dv8IntoGpu;
    } else if constexpr (std::is_same_v<Src, ae::Pix16>) {
        return ae16IntoGpu;
    } else if constexpr (std::is_same_v<Src, dv::Pix16>) {
        return dv16IntoGpu;
    } else if constexpr (std::is_same_v<Src, ae::Pix32>) {
        return ae32IntoGpu;
    } else if constexpr (std::is_same_v<Src, dv::Pix32>) {
        return dv32IntoGpu;
    } else {
        return nullptr;
    }
}

template <class Dst>
FromGpuKernel<Dst> HalfRowKernels::fromGpu() const {
    if constexpr (std::is_same_v<Dst, ae::Pix8>) {
        return gpuIntoAe8;
    } else if constexpr (std::is_same_v<Dst, dv::Pix8>) {
        return gpuIntoDv8;
    } else if constexpr (std::is_same_v<Dst, ae::Pix16>) {
        return gpuIntoAe16;
    } else if constexpr (std::is_same_v<Dst, dv::Pix16>) {
        return gpuIntoDv16;
    } else if constexpr (std::is_same_v<Dst, ae::Pix32>) {
        return gpuIntoAe32;
    } else if constexpr (std::is_same_v<Dst, dv::Pix32>) {
        return gpuIntoDv32;
    } else {
        return nullptr;
    }
}

}  // namespace fringelux::detail
