#include "PixelConversion.h"

#include "ChannelCodec.h"
#include "HalfRows.h"
#include "ParallelRows.h"

namespace fringelux {
namespace {

// Calls action.template operator()<Pixel>() with the host pixel structure of `format`; an
// unknown format is refused (true) without calling it.
template <class Action>
bool withHostPixel(PixelFormat format, Action&& action) {
    switch (format) {
        case PixelFormat::AE_U8_ARGB:
            return action.template operator()<ae::Pix8>();
        case PixelFormat::AE_U16_ARGB:
            return action.template operator()<ae::Pix16>();
        case PixelFormat::AE_HALF_ARGB:
            return action.template operator()<ae::PixHalf>();
        case PixelFormat::AE_F32_ARGB:
            return action.template operator()<ae::Pix32>();
        case PixelFormat::DV_U8_RGBA:
            return action.template operator()<dv::Pix8>();
        case PixelFormat::DV_U16_RGBA:
            return action.template operator()<dv::Pix16>();
        case PixelFormat::DV_HALF_RGBA:
            return action.template operator()<dv::PixHalf>();
        case PixelFormat::DV_F32_RGBA:
            return action.template operator()<dv::Pix32>();
    }
    return true;
}

// Row bytes of the packed GPU array.
std::size_t packedRowBytes(int width) {
    return static_cast<std::size_t>(width > 0 ? width : 0) * sizeof(dv::PixHalf);
}

// One row into the GPU array: the row kernel of the host structure where there is one, else
// the channel codec pixel by pixel, inlined into the row.
template <class Src>
struct IntoGpuRow {
    detail::IntoGpuKernel<Src> kernel = detail::halfRows().intoGpu<Src>();
    detail::IntoGpuPixel<Src> pixel{};
    void operator()(int, const Src* in, dv::PixHalf* out, int width) const {
        if (kernel != nullptr) {
            kernel(in, out, width);
            return;
        }
        for (int x = 0; x < width; ++x) {
            pixel(in[x], out[x]);
        }
    }
};

// One row out of the GPU array, the same way.
template <class Dst>
struct FromGpuRow {
    detail::FromGpuKernel<Dst> kernel = detail::halfRows().fromGpu<Dst>();
    detail::FromGpuPixel<Dst> pixel{};
    void operator()(int, const dv::PixHalf* in, Dst* out, int width) const {
        if (kernel != nullptr) {
            kernel(in, out, width);
            return;
        }
        for (int x = 0; x < width; ++x) {
            pixel(in[x], out[x]);
        }
    }
};

}  // namespace

// Both conversions run the rows of `iterateParallelRaw` (its checks, its split) with the
// converter of `PixelCaster` for the format in its row form: the same results, a row per call.
bool convertToGPU(const void* src, std::size_t srcRowBytes, dv::PixHalf* dst, int width, int height,
                  PixelFormat format) {
    return withHostPixel(format, [&]<class Src>() {
        return iterateParallelRows<Src, dv::PixHalf>(IntoGpuRow<Src>{}, src, srcRowBytes, dst,
                                                     packedRowBytes(width), width, height);
    });
}

bool convertFromGPU(const dv::PixHalf* src, void* dst, std::size_t dstRowBytes, int width, int height,
                    PixelFormat format) {
    return withHostPixel(format, [&]<class Dst>() {
        return iterateParallelRows<dv::PixHalf, Dst>(FromGpuRow<Dst>{}, src, packedRowBytes(width), dst,
                                                     dstRowBytes, width, height);
    });
}

}  // namespace fringelux
