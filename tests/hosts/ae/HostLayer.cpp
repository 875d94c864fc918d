/*
 * Keeps an image in a byte buffer with 64 guard bytes at each end and describes the inside through
 * a PF_EffectWorld, which is what an effect draws into. The constructor sets the data pointer and
 * the signed row bytes, and pixelAt derives pixel addresses from those two, so the colour
 * accessors and the padding check need no case for bottom-up layers. The two checks compare bytes
 * with the fill value and can run after any rendering.
 */
#include "HostLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace aehost {

namespace {

constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuard = 0xEE;

}  // namespace

std::size_t HostLayer::bytesPerPixel(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB64:
            return 8;
        case PF_PixelFormat_ARGB128:
            return 16;
        default:
            return 4;
    }
}

// The initialisers build on each other in declaration order: bytes_, then stride_, then buffer_. A
// 3 by 2 ARGB32 layer with padding 4 has a stride of 3 * 4 + 4 = 16 and a buffer of 128 + 32 = 160
// bytes. Negative sizes count as 0 here.
HostLayer::HostLayer(PF_PixelFormat format, int width, int height, int rowPadding, bool bottomUp)
    : format_(format),
      bytes_(bytesPerPixel(format)),
      stride_(static_cast<std::size_t>(std::max(width, 0)) * bytes_ +
              static_cast<std::size_t>(std::max(rowPadding, 0))),
      padding_(std::max(rowPadding, 0)),
      buffer_(kGuardBytes * 2 + stride_ * static_cast<std::size_t>(std::max(height, 0)), kGuard) {
    std::uint8_t* first = buffer_.data() + kGuardBytes;
    const std::size_t rows = static_cast<std::size_t>(std::max(height, 0));
    // Bottom-up, row 0 is the last one in memory: in the 160-byte example data points to byte 64 +
    // 16 = 80 and row bytes are -16, so row 1 starts at byte 64. Without rows, rows - 1 would
    // wrap, hence the test.
    world_.data = reinterpret_cast<PF_PixelPtr>(bottomUp && rows > 0 ? first + stride_ * (rows - 1) : first);
    world_.rowbytes = bottomUp ? -static_cast<A_long>(stride_) : static_cast<A_long>(stride_);
    world_.width = width;
    world_.height = height;
    world_.extent_hint = {0, 0, width, height};
    world_.pix_aspect_ratio = {1, 1};
    // Pixels start black and transparent; padding keeps the guard value.
    for (int y = 0; y < height; ++y) {
        std::memset(pixelAt(0, y), 0, static_cast<std::size_t>(width) * bytes_);
    }
}

void HostLayer::setOrigin(int x, int y) {
    world_.origin_x = x;
    world_.origin_y = y;
}

std::uint8_t* HostLayer::pixelAt(int x, int y) {
    // The arithmetic is signed so that negative row bytes step backwards. Coordinates are not
    // checked.
    return reinterpret_cast<std::uint8_t*>(world_.data) + static_cast<std::ptrdiff_t>(y) * world_.rowbytes +
           static_cast<std::ptrdiff_t>(x) * static_cast<std::ptrdiff_t>(bytes_);
}

const std::uint8_t* HostLayer::pixelAt(int x, int y) const {
    return const_cast<HostLayer*>(this)->pixelAt(x, y);
}

std::array<float, 4> HostLayer::rgba(int x, int y) const {
    const std::uint8_t* p = pixelAt(x, y);
    switch (format_) {
        case PF_PixelFormat_ARGB64: {
            PF_Pixel16 px;
            std::memcpy(&px, p, sizeof px);
            const float s = 1.0f / 32768.0f;
            return {px.red * s, px.green * s, px.blue * s, px.alpha * s};
        }
        case PF_PixelFormat_ARGB128: {
            PF_PixelFloat px;
            std::memcpy(&px, p, sizeof px);
            return {px.red, px.green, px.blue, px.alpha};
        }
        default: {
            const float s = 1.0f / 255.0f;
            return {p[1] * s, p[2] * s, p[3] * s, p[0] * s};
        }
    }
}

void HostLayer::setRgba(int x, int y, const std::array<float, 4>& v) {
    std::uint8_t* p = pixelAt(x, y);
    const auto clamp01 = [](float c) { return std::clamp(c, 0.0f, 1.0f); };
    switch (format_) {
        case PF_PixelFormat_ARGB64: {
            // 0.5 becomes 16384, and white, 32768, still fits the unsigned 16-bit channel.
            const auto q = [&](float c) {
                return static_cast<A_u_short>(std::lround(clamp01(c) * 32768.0f));
            };
            const PF_Pixel16 px{q(v[3]), q(v[0]), q(v[1]), q(v[2])};
            std::memcpy(p, &px, sizeof px);
            break;
        }
        case PF_PixelFormat_ARGB128: {
            // Floats are stored unclamped, so values below 0 or above 1 survive a round trip
            // through rgba.
            const PF_PixelFloat px{v[3], v[0], v[1], v[2]};
            std::memcpy(p, &px, sizeof px);
            break;
        }
        default: {
            const auto q = [&](float c) { return static_cast<A_u_char>(std::lround(clamp01(c) * 255.0f)); };
            p[0] = q(v[3]);
            p[1] = q(v[0]);
            p[2] = q(v[1]);
            p[3] = q(v[2]);
            break;
        }
    }
}

void HostLayer::fillRgba(const std::array<float, 4>& value) {
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
            setRgba(x, y, value);
        }
    }
}

bool HostLayer::guardsIntact() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        // One index walks the front guard forwards and the back guard backwards.
        if (buffer_[i] != kGuard || buffer_[buffer_.size() - 1 - i] != kGuard) {
            return false;
        }
    }
    return true;
}

bool HostLayer::paddingIntact() const {
    for (int y = 0; y < height(); ++y) {
        // Pixels within a row run forwards in memory even when the rows run backwards, so the
        // padding follows the last pixel in both layouts.
        const std::uint8_t* end = pixelAt(0, y) + static_cast<std::size_t>(width()) * bytes_;
        for (int b = 0; b < padding_; ++b) {
            if (end[b] != kGuard) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace aehost
