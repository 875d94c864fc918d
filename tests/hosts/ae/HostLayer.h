#pragma once
// A layer as After Effects holds it: `height` rows of `width` pixels in one of the three AE pixel
// formats (ARGB32 8-bit, ARGB64 16-bit with white 32768, ARGB128 float), rows `rowbytes` apart
// with optional padding after each row, top-down or bottom-up (negative row bytes: row 0 is the
// last row in memory, as some hosts hand frames), placed at an origin. The pixels sit inside a
// buffer with guard bytes before and after, so that any write outside the layer shows; padding
// bytes are filled with a known value for the same reason. Any other format code gets 4 bytes per
// pixel, read and written like ARGB32 (the host never converts it).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AE_Effect.h"

namespace aehost {

class HostLayer {
public:
    HostLayer(PF_PixelFormat format, int width, int height, int rowPadding = 0, bool bottomUp = false);
    HostLayer(const HostLayer&) = delete;
    HostLayer& operator=(const HostLayer&) = delete;

    static std::size_t bytesPerPixel(PF_PixelFormat format);

    PF_PixelFormat format() const { return format_; }
    int width() const { return world_.width; }
    int height() const { return world_.height; }
    PF_EffectWorld& world() { return world_; }
    const PF_EffectWorld& world() const { return world_; }
    void setOrigin(int x, int y);

    std::uint8_t* pixelAt(int x, int y);
    const std::uint8_t* pixelAt(int x, int y) const;
    // Channels as r, g, b, a in 0..1 (integer formats scaled by their white).
    std::array<float, 4> rgba(int x, int y) const;
    void setRgba(int x, int y, const std::array<float, 4>& value);
    void fillRgba(const std::array<float, 4>& value);

    bool guardsIntact() const;
    bool paddingIntact() const;

private:
    PF_PixelFormat format_;
    std::size_t bytes_;
    std::size_t stride_;
    int padding_;
    std::vector<std::uint8_t> buffer_;
    PF_EffectWorld world_{};
};

}  // namespace aehost
