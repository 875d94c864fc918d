/*
 * Converts rows pixel by pixel through the shared codec, as a table of scalar kernels, and picks
 * between that table and the CPU's own. Callers go through `floatRows()`, which settles the choice
 * on its first call.
 */
#include "FloatRows.h"

#include "ChannelCodec.h"

namespace fringelux::detail {
namespace {

template <class Src>
void intoGpu(const Src* in, dv::PixHalf* out, int count) {
    const IntoGpuPixel<Src> pixel{};
    for (int x = 0; x < count; ++x) {
        pixel(in[x], out[x]);
    }
}

template <class Dst>
void fromGpu(const dv::PixHalf* in, Dst* out, int count) {
    const FromGpuPixel<Dst> pixel{};
    for (int x = 0; x < count; ++x) {
        pixel(in[x], out[x]);
    }
}

}  // namespace

const FloatRowKernels& scalarFloatRows() {
    // Entries follow the field order of `FloatRowKernels`; each has its own signature, so a
    // swapped pair fails to compile.
    static constexpr FloatRowKernels kScalar{"scalar", &intoGpu<ae::Pix32>, &intoGpu<dv::Pix32>,
                                             &fromGpu<ae::Pix32>, &fromGpu<dv::Pix32>};
    return kScalar;
}

const FloatRowKernels& floatRows() {
    // Checked once: the CPU does not change under the process.
    static const FloatRowKernels& chosen =
        hardwareFloatRows() != nullptr ? *hardwareFloatRows() : scalarFloatRows();
    return chosen;
}

}  // namespace fringelux::detail
