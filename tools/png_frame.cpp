/*
 * Converts between PNG files, float RGBA frames and packed host pixel buffers. Loading probes the
 * file, decodes it at 8 or 16 bits and scales the samples to floats; saving goes back through the
 * 8-bit quantiser. Host conversion switches on the pixel format to pair a pixel struct with a
 * per-channel converter, and one template per direction runs the loop. Nothing is shared between
 * calls except the constant converters, and the buffer sizes must agree with the frame dimensions
 * because the loops do not check them.
 */
#include "png_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Half.h"
#include "Pixels.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace tool {
namespace {

// Clamps to 0..1, scales, then adds 0.5 so that the truncating cast rounds to nearest. With max
// 255, 0.5 becomes 128.0 and yields 128, while 1.0 becomes 255.5 and is capped at 255.
template <class Int>
Int quantise(float value, float max) {
    const float scaled = std::clamp(value, 0.0f, 1.0f) * max + 0.5f;
    return static_cast<Int>(std::min(scaled, max));
}

// Channels are assigned by member name, so the memory order comes from `Pixel` alone and the same
// loop serves ARGB and RGBA layouts. `f.rgba` must hold width * height * 4 floats.
template <class Pixel, class Encode>
std::vector<std::uint8_t> encodeAs(const FloatFrame& f, Encode encode) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) *
                                    sizeof(Pixel));
    auto* out = reinterpret_cast<Pixel*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size() / sizeof(Pixel); ++i) {
        const float* c = &f.rgba[i * 4];
        out[i].red = encode(c[0]);
        out[i].green = encode(c[1]);
        out[i].blue = encode(c[2]);
        out[i].alpha = encode(c[3]);
    }
    return bytes;
}

// Inverse of `encodeAs`. The pixel count comes from the dimensions, not from `bytes.size()`, so
// `bytes` must hold at least width * height pixels. The result has `sixteenBit` false whatever the
// pixel type.
template <class Pixel, class Decode>
FloatFrame decodeAs(const std::vector<std::uint8_t>& bytes, int width, int height, Decode decode) {
    FloatFrame f{width, height, false, std::vector<float>(static_cast<std::size_t>(width * height) * 4)};
    const auto* in = reinterpret_cast<const Pixel*>(bytes.data());
    for (std::size_t i = 0; i < f.rgba.size() / 4; ++i) {
        f.rgba[i * 4 + 0] = decode(in[i].red);
        f.rgba[i * 4 + 1] = decode(in[i].green);
        f.rgba[i * 4 + 2] = decode(in[i].blue);
        f.rgba[i * 4 + 3] = decode(in[i].alpha);
    }
    return f;
}

const auto kU8 = [](float v) { return quantise<std::uint8_t>(v, 255.0f); };
// Full scale is 32768 here, not 65535: 1.0 is stored as 32768 and 0.5 as 16384. `kFromAeU16` must
// divide by the same number, or a round trip would change brightness.
const auto kAeU16 = [](float v) { return quantise<std::uint16_t>(v, 32768.0f); };
const auto kDvU16 = [](float v) { return quantise<std::uint16_t>(v, 65535.0f); };
const auto kHalf = [](float v) { return fringelux::half::floatToHalf(v); };
// Passed through without clamping, so values below 0 or above 1 survive, unlike in the integer
// formats.
const auto kF32 = [](float v) { return v; };
const auto kFromU8 = [](std::uint8_t v) { return static_cast<float>(v) / 255.0f; };
const auto kFromAeU16 = [](std::uint16_t v) { return static_cast<float>(v) / 32768.0f; };
const auto kFromDvU16 = [](std::uint16_t v) { return static_cast<float>(v) / 65535.0f; };
const auto kFromHalf = [](std::uint16_t v) { return fringelux::half::halfToFloat(v); };
const auto kFromF32 = [](float v) { return v; };

// The null check matters because building a `std::string` from a null pointer is undefined.
std::string failureReason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "unknown error";
}

// Decodes the file into RGBA samples with `load` (stbi_load or stbi_load_16) and stores them
// divided by `max` in `frame.rgba`.
template <class Sample>
bool decodeInto(Sample* (*load)(const char*, int*, int*, int*, int), float max, const std::string& path,
                FloatFrame& frame, int& width, int& height, std::string& error) {
    int channels = 0;
    // Asking for 4 channels makes stb expand grey and RGB files to RGBA, so the loop below needs
    // no case per layout; `channels` only receives the file's own count. The deleter releases
    // stb's buffer on every return path.
    std::unique_ptr<Sample, void (*)(void*)> data(load(path.c_str(), &width, &height, &channels, 4),
                                                  stbi_image_free);
    if (!data) {
        error = "cannot decode PNG '" + path + "': " + failureReason();
        return false;
    }
    const std::size_t values = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    frame.rgba.assign(values, 0.0f);
    for (std::size_t i = 0; i < values; ++i) {
        frame.rgba[i] = static_cast<float>(data.get()[i]) / max;
    }
    return true;
}

}  // namespace

bool loadPng(const std::string& path, FloatFrame& frame, std::string& error) {
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info(path.c_str(), &width, &height, &channels) == 0) {
        error = "cannot read PNG '" + path + "': " + failureReason();
        return false;
    }
    // Chosen before decoding so that 16-bit files keep their full precision. If decoding then
    // fails, this flag has already changed, while the frame's size and samples keep their old
    // values.
    frame.sixteenBit = stbi_is_16_bit(path.c_str()) != 0;
    const bool decoded = frame.sixteenBit
                             ? decodeInto(stbi_load_16, 65535.0f, path, frame, width, height, error)
                             : decodeInto(stbi_load, 255.0f, path, frame, width, height, error);
    if (!decoded) {
        return false;
    }
    frame.width = width;
    frame.height = height;
    return true;
}

// Writes 8 bits per channel even when `sixteenBit` is set, and clamps out-of-range values: 1.2 is
// saved as 255. `frame.rgba` must match the dimensions, since stb reads height rows of width * 4
// bytes.
bool savePng(const std::string& path, const FloatFrame& frame, std::string& error) {
    std::vector<std::uint8_t> bytes(frame.rgba.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = kU8(frame.rgba[i]);
    }
    if (stbi_write_png(path.c_str(), frame.width, frame.height, 4, bytes.data(), frame.width * 4) == 0) {
        error = "cannot write PNG '" + path + "'";
        return false;
    }
    return true;
}

std::vector<std::uint8_t> encodeHost(const FloatFrame& frame, PixelFormat format) {
    switch (format) {
        case PixelFormat::AE_U8_ARGB:
            return encodeAs<ae::Pix8>(frame, kU8);
        case PixelFormat::AE_U16_ARGB:
            return encodeAs<ae::Pix16>(frame, kAeU16);
        case PixelFormat::AE_HALF_ARGB:
            return encodeAs<ae::PixHalf>(frame, kHalf);
        case PixelFormat::AE_F32_ARGB:
            return encodeAs<ae::Pix32>(frame, kF32);
        case PixelFormat::DV_U8_RGBA:
            return encodeAs<dv::Pix8>(frame, kU8);
        case PixelFormat::DV_U16_RGBA:
            return encodeAs<dv::Pix16>(frame, kDvU16);
        case PixelFormat::DV_HALF_RGBA:
            return encodeAs<dv::PixHalf>(frame, kHalf);
        case PixelFormat::DV_F32_RGBA:
            return encodeAs<dv::Pix32>(frame, kF32);
    }
    // Reached only for a value outside the listed formats; the caller gets an empty buffer, not an
    // error.
    return {};
}

// Each case must use the same pixel struct as `encodeHost` and the matching inverse converter.
// Integer formats return the rounded value: 0.5 through 8 bits comes back as 128 / 255, about
// 0.502.
FloatFrame decodeHost(const std::vector<std::uint8_t>& bytes, int width, int height, PixelFormat format) {
    switch (format) {
        case PixelFormat::AE_U8_ARGB:
            return decodeAs<ae::Pix8>(bytes, width, height, kFromU8);
        case PixelFormat::AE_U16_ARGB:
            return decodeAs<ae::Pix16>(bytes, width, height, kFromAeU16);
        case PixelFormat::AE_HALF_ARGB:
            return decodeAs<ae::PixHalf>(bytes, width, height, kFromHalf);
        case PixelFormat::AE_F32_ARGB:
            return decodeAs<ae::Pix32>(bytes, width, height, kFromF32);
        case PixelFormat::DV_U8_RGBA:
            return decodeAs<dv::Pix8>(bytes, width, height, kFromU8);
        case PixelFormat::DV_U16_RGBA:
            return decodeAs<dv::Pix16>(bytes, width, height, kFromDvU16);
        case PixelFormat::DV_HALF_RGBA:
            return decodeAs<dv::PixHalf>(bytes, width, height, kFromHalf);
        case PixelFormat::DV_F32_RGBA:
            return decodeAs<dv::Pix32>(bytes, width, height, kFromF32);
    }
    return {};
}

}  // namespace tool
