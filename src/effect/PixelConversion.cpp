#include "PixelConversion.h"

#include "ParallelRows.h"
#include "PixelCaster.h"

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

bool convertToGPU(const void* src, std::size_t srcRowBytes, dv::PixHalf* dst, int width, int height,
                  PixelFormat format) {
    return withHostPixel(format, [&]<class Src>() {
        return iterateParallelRaw<Src, dv::PixHalf>(&PixelCaster<Src, dv::PixHalf>::convert, nullptr, src,
                                                    srcRowBytes, dst, packedRowBytes(width), width, height);
    });
}

bool convertFromGPU(const dv::PixHalf* src, void* dst, std::size_t dstRowBytes, int width, int height,
                    PixelFormat format) {
    return withHostPixel(format, [&]<class Dst>() {
        return iterateParallelRaw<dv::PixHalf, Dst>(&PixelCaster<dv::PixHalf, Dst>::convert, nullptr, src,
                                                    packedRowBytes(width), dst, dstRowBytes, width, height);
    });
}

}  // namespace fringelux
