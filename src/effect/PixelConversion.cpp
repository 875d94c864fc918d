#include "PixelConversion.h"

#include "ChannelCodec.h"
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

}  // namespace

// Both conversions run the rows of `iterateParallelRaw` with the converter of `PixelCaster`
// for the format in its table form (ChannelCodec.h): the same results, inlined into the row.
bool convertToGPU(const void* src, std::size_t srcRowBytes, dv::PixHalf* dst, int width, int height,
                  PixelFormat format) {
    return withHostPixel(format, [&]<class Src>() {
        const detail::IntoGpuPixel<Src> pixel{};
        return iterateParallel<Src, dv::PixHalf>(
            [&pixel](void*, int, int, const Src* in, dv::PixHalf* out) {
                pixel(*in, *out);
                return false;
            },
            nullptr, src, srcRowBytes, dst, packedRowBytes(width), width, height);
    });
}

bool convertFromGPU(const dv::PixHalf* src, void* dst, std::size_t dstRowBytes, int width, int height,
                    PixelFormat format) {
    return withHostPixel(format, [&]<class Dst>() {
        const detail::FromGpuPixel<Dst> pixel{};
        return iterateParallel<dv::PixHalf, Dst>(
            [&pixel](void*, int, int, const dv::PixHalf* in, Dst* out) {
                pixel(*in, *out);
                return false;
            },
            nullptr, src, packedRowBytes(width), dst, dstRowBytes, width, height);
    });
}

}  // namespace fringelux
