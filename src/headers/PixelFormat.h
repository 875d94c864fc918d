#pragma once
// The host pixel layouts the effect core converts from and to.
//
// `PixelFormat` is a one-byte code shared by both host adapters and the effect core: 0 to 3 are
// the After Effects layouts (ARGB order), 4 to 7 the OpenFX layouts (RGBA order). Values above 7
// are not layouts: `pixelFormatName` prints them as "Unknown", `pixelFormatBytes` gives 0 for
// them, and every conversion refuses them.
#include <cstddef>
#include <cstdint>

enum class PixelFormat : std::uint8_t {
    AE_U8_ARGB = 0,
    AE_U16_ARGB = 1,
    AE_HALF_ARGB = 2,
    AE_F32_ARGB = 3,
    DV_U8_RGBA = 4,
    DV_U16_RGBA = 5,
    DV_HALF_RGBA = 6,
    DV_F32_RGBA = 7,
};

// Name of a layout as the render log line prints it ("Unknown" above 7).
constexpr const char* pixelFormatName(PixelFormat format) {
    constexpr const char* kNames[] = {"AE_U8_ARGB", "AE_U16_ARGB", "AE_HALF_ARGB", "AE_F32_ARGB",
                                      "DV_U8_RGBA", "DV_U16_RGBA", "DV_HALF_RGBA", "DV_F32_RGBA"};
    const auto index = static_cast<std::size_t>(format);
    return index < 8 ? kNames[index] : "Unknown";
}

// Bytes per pixel of a layout (0 above 7).
constexpr std::size_t pixelFormatBytes(PixelFormat format) {
    constexpr std::size_t kBytes[] = {4, 8, 8, 16, 4, 8, 8, 16};
    const auto index = static_cast<std::size_t>(format);
    return index < 8 ? kBytes[index] : 0;
}
