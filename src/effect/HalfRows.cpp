/*
 * Supplies the portable row kernels for the 8-bit, 16-bit and float host structures, and selects
 * the set the conversions use. The two templates run the per-pixel codec along a row,
 * `scalarHalfRows()` gathers their instances in a constant table, and `halfRows()` prefers the
 * hardware table when there is one.
 */
#include "HalfRows.h"

#include "ChannelCodec.h"

namespace fringelux::detail {
namespace {

template <class Src>
void intoGpu(const Src* in, dv::PixHalf* out, int count) {
    const IntoGpuPixel<Src> pixel{};
    // A count of zero leaves `out` untouched.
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

const HalfRowKernels& scalarHalfRows() {
    // The order must match the fields of `HalfRowKernels`: six kernels into the GPU, then six out.
    static constexpr HalfRowKernels kScalar{"scalar",
                                            &intoGpu<ae::Pix8>,
                                            &intoGpu<dv::Pix8>,
                                            &intoGpu<ae::Pix16>,
                                            &intoGpu<dv::Pix16>,
                                            &intoGpu<ae::Pix32>,
                                            &intoGpu<dv::Pix32>,
                                            &fromGpu<ae::Pix8>,
                                            &fromGpu<dv::Pix8>,
                                            &fromGpu<ae::Pix16>,
                                            &fromGpu<dv::Pix16>,
                                            &fromGpu<ae::Pix32>,
                                            &fromGpu<dv::Pix32>};
    return kScalar;
}

// Initialising a function-local static is thread-safe, so concurrent first calls agree on one
// table.
const HalfRowKernels& halfRows() {
    // Checked once: the CPU does not change under the process.
    static const HalfRowKernels& chosen =
        hardwareHalfRows() != nullptr ? *hardwareHalfRows() : scalarHalfRows();
    return chosen;
}

}  // namespace fringelux::detail
