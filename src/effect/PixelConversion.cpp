#include "PixelConversion.h"

#include "ParallelRows.h"
#include "PixelCaster.h"

namespace fringelux {
namespace {

template <class Src>
bool toGPU(const void* src, std::size_t srcRowBytes, dv::PixHalf* dst, int width, int height) {
    const std::size_t packed = static_cast<std::size_t>(width > 0 ? width : 0) * sizeof(dv::PixHalf);
    return iterateParallelRaw<Src, dv::PixHalf>(&PixelCaster<Src, dv::PixHalf>::convert, nullptr, src,
                                                srcRowBytes, dst, packed, width, height);
}

template <class Dst>
bool fromGPU(const dv::PixHalf* src, void* dst, std::size_t dstRowBytes, int width, int height) {
    const std::size_t packed = static_cast<std::size_t>(width > 0 ? width : 0) * sizeof(dv::PixHalf);
    return iterateParallelRaw<dv::PixHalf, Dst>(&PixelCaster<dv::PixHalf, Dst>::convert, nullptr, src, packed,
                                                dst, dstRowBytes, width, height);
}

}  // namespace

bool convertToGPU(const void* src, std::size_t srcRowBytes, dv::PixHalf* dst, int width, int height,
                  PixelFormat format) {
    switch (format) {
        case PixelFormat::AE_U8_ARGB:
            return toGPU<ae::Pix8>(src, srcRowBytes, dst, width, height);
        case PixelFormat::AE_U16_ARGB:
            return toGPU<ae::Pix16>(src, srcRowBytes, dst, width, height);
        case PixelFormat::AE_HALF_ARGB:
            return toGPU<ae::PixHalf>(src, srcRowBytes, dst, width, height);
        case PixelFormat::AE_F32_ARGB:
            return toGPU<ae::Pix32>(src, srcRowBytes, dst, width, height);
        case PixelFormat::DV_U8_RGBA:
            return toGPU<dv::Pix8>(src, srcRowBytes, dst, width, height);
        case PixelFormat::DV_U16_RGBA:
            return toGPU<dv::Pix16>(src, srcRowBytes, dst, width, height);
        case PixelFormat::DV_HALF_RGBA:
            return toGPU<dv::PixHalf>(src, srcRowBytes, dst, width, height);
        case PixelFormat::DV_F32_RGBA:
            return toGPU<dv::Pix32>(src, srcRowBytes, dst, width, height);
    }
    return true;
}

bool convertFromGPU(const dv::PixHalf* src, void* dst, std::size_t dstRowBytes, int width, int height,
                    PixelFormat format) {
    switch (format) {
        case PixelFormat::AE_U8_ARGB:
            return fromGPU<ae::Pix8>(src, dst, dstRowBytes, width, height);
        case PixelFormat::AE_U16_ARGB:
            return fromGPU<ae::Pix16>(src, dst, dstRowBytes, width, height);
        case PixelFormat::AE_HALF_ARGB:
            return fromGPU<ae::PixHalf>(src, dst, dstRowBytes, width, height);
        case PixelFormat::AE_F32_ARGB:
            return fromGPU<ae::Pix32>(src, dst, dstRowBytes, width, height);
        case PixelFormat::DV_U8_RGBA:
            return fromGPU<dv::Pix8>(src, dst, dstRowBytes, width, height);
        case PixelFormat::DV_U16_RGBA:
            return fromGPU<dv::Pix16>(src, dst, dstRowBytes, width, height);
        case PixelFormat::DV_HALF_RGBA:
            return fromGPU<dv::PixHalf>(src, dst, dstRowBytes, width, height);
        case PixelFormat::DV_F32_RGBA:
            return fromGPU<dv::Pix32>(src, dst, dstRowBytes, width, height);
    }
    return true;
}

}  // namespace fringelux
