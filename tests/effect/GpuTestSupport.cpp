/*
 * Builds synthetic frames and host images for the GPU tests, runs a render on them and measures
 * the result. A frame of doubles passes through half floats into a padded host image, is rendered
 * through non-owning world views, and is read back as doubles for comparison. Conversion failures
 * are reported as non-fatal test failures, so the helpers still return a value. The log helpers
 * read the log file from disk on each call. Rendering needs the engine that the fixture starts.
 */
#include "GpuTestSupport.h"

#include <cmath>
#include <cstring>

#include "Half.h"
#include "Logger.h"
#include "PixelConversion.h"
#include "Pixels.h"
#include "Render.h"
#include "TempDir.h"
#include "engine.h"

namespace effecttest {

// A fatal assertion in SetUp makes googletest skip the test body, so a body never runs without the
// engine. The flag is checked as well because initialize() could return without throwing and still
// leave the engine down.
void GpuTest::SetUp() {
    auto& engine = qv::gpu::Engine::GetInstance();
    ASSERT_NO_THROW(engine.initialize());
    ASSERT_TRUE(engine.initialized);
}

Frame smoothFrame(int width, int height, bool opaque) {
    Frame f{width, height, std::vector<Rgba>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Samples at pixel centres: for width 4, u runs 0.125, 0.375, 0.625, 0.875. The
            // formulas keep the four channels within 0..1, so integer formats need not clamp them.
            const double u = (x + 0.5) / width;
            const double v = (y + 0.5) / height;
            f.at(x, y) = {0.1 + 0.8 * u, 0.5 + 0.4 * std::sin(6.0 * u + 4.0 * v), 0.9 - 0.7 * v,
                          opaque ? 1.0 : 0.6 + 0.4 * std::cos(3.0 * u * v)};
        }
    }
    return f;
}

// bytes is sized from the member rowBytes, which works because the struct declares rowBytes before
// bytes. Five 4-byte pixels with 16 bytes of padding give rows of 36 bytes. The pixels are then
// zeroed, which leaves 0xEE in the padding alone.
HostImage::HostImage(PixelFormat pixelFormat, int w, int h, std::size_t padding)
    : format(pixelFormat),
      width(w),
      height(h),
      rowBytes(static_cast<std::size_t>(w) * pixelFormatBytes(pixelFormat) + padding),
      bytes(rowBytes * static_cast<std::size_t>(h), 0xEE) {
    for (int y = 0; y < h; ++y) {
        std::memset(bytes.data() + static_cast<std::size_t>(y) * rowBytes, 0,
                    static_cast<std::size_t>(w) * pixelFormatBytes(pixelFormat));
    }
}

HostImage HostImage::from(const Frame& frame, PixelFormat format, std::size_t padding) {
    // Through the float layout and the converters' own rules: float -> half -> host format.
    std::vector<dv::PixHalf> gpu(frame.pixels.size());
    for (std::size_t i = 0; i < gpu.size(); ++i) {
        const Rgba& p = frame.pixels[i];
        using fringelux::half::floatToHalf;
        gpu[i] = {floatToHalf(static_cast<float>(p.r)), floatToHalf(static_cast<float>(p.g)),
                  floatToHalf(static_cast<float>(p.b)), floatToHalf(static_cast<float>(p.a))};
    }
    HostImage image(format, frame.width, frame.height, padding);
    // The converter returns true when it refuses a call, hence EXPECT_FALSE. The source is tightly
    // packed, while the destination steps by the padded rowBytes.
    EXPECT_FALSE(fringelux::convertFromGPU(gpu.data(), image.bytes.data(), image.rowBytes, frame.width,
                                           frame.height, format));
    return image;
}

// The view points into bytes, so this image must stay alive, and its vector must not be resized,
// while the view is in use.
fringelux::SimpleWorld HostImage::world(int originX, int originY) {
    fringelux::SimpleWorld w;
    w.width = width;
    w.height = height;
    w.rowBytes = static_cast<std::int32_t>(rowBytes);
    w.data = bytes.data();
    w.originX = originX;
    w.originY = originY;
    return w;
}

namespace {

// The pixel at column x of `row` as `Pixel`, each channel turned into a double by `channel`.
template <class Pixel, class Channel>
Rgba readPixel(const std::uint8_t* row, int x, Channel channel) {
    // Channels are taken by name from the typed pixel, so alpha-first and alpha-last layouts both
    // come out as r, g, b, a.
    const Pixel& s = reinterpret_cast<const Pixel*>(row)[static_cast<std::size_t>(x)];
    return {channel(s.red), channel(s.green), channel(s.blue), channel(s.alpha)};
}

}  // namespace

Frame HostImage::toFrame() const {
    const auto u8 = [](std::uint8_t v) { return v / 255.0; };
    // Full scale is 32768 for the AE 16-bit format and 65535 for the DV one, so 16384 reads as 0.5
    // here.
    const auto aeU16 = [](std::uint16_t v) { return v / 32768.0; };
    const auto dvU16 = [](std::uint16_t v) { return v / 65535.0; };
    const auto half = [](std::uint16_t v) { return static_cast<double>(fringelux::half::halfToFloat(v)); };
    const auto f32 = [](float v) { return static_cast<double>(v); };
    Frame f{width, height, std::vector<Rgba>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            Rgba& p = f.at(x, y);
            // There is no default case, so a new pixel format needs its own case before its pixels
            // can be read.
            switch (format) {
                case PixelFormat::AE_U8_ARGB:
                    p = readPixel<ae::Pix8>(row, x, u8);
                    break;
                case PixelFormat::DV_U8_RGBA:
                    p = readPixel<dv::Pix8>(row, x, u8);
                    break;
                case PixelFormat::AE_U16_ARGB:
                    p = readPixel<ae::Pix16>(row, x, aeU16);
                    break;
                case PixelFormat::DV_U16_RGBA:
                    p = readPixel<dv::Pix16>(row, x, dvU16);
                    break;
                case PixelFormat::AE_HALF_ARGB:
                    p = readPixel<ae::PixHalf>(row, x, half);
                    break;
                case PixelFormat::DV_HALF_RGBA:
                    p = readPixel<dv::PixHalf>(row, x, half);
                    break;
                case PixelFormat::AE_F32_ARGB:
                    p = readPixel<ae::Pix32>(row, x, f32);
                    break;
                case PixelFormat::DV_F32_RGBA:
                    p = readPixel<dv::Pix32>(row, x, f32);
                    break;
            }
        }
    }
    return f;
}

// Checks the bytes after the last pixel of each row against the constructor's fill. With padding 0
// there is nothing to check and the result is true.
bool HostImage::paddingIntact() const {
    const std::size_t used = static_cast<std::size_t>(width) * pixelFormatBytes(format);
    for (int y = 0; y < height; ++y) {
        for (std::size_t b = used; b < rowBytes; ++b) {
            if (bytes[static_cast<std::size_t>(y) * rowBytes + b] != 0xEE) {
                return false;
            }
        }
    }
    return true;
}

// Goes through the host format first, so the returned values carry its rounding as well as that of
// the half floats. Tests can then compare a render with what the GPU really received.
Frame asUploaded(const Frame& frame, PixelFormat format) {
    HostImage image = HostImage::from(frame, format);
    std::vector<dv::PixHalf> gpu(frame.pixels.size());
    EXPECT_FALSE(fringelux::convertToGPU(image.bytes.data(), image.rowBytes, gpu.data(), frame.width,
                                         frame.height, format));
    Frame f{frame.width, frame.height, std::vector<Rgba>(gpu.size())};
    using fringelux::half::halfToFloat;
    for (std::size_t i = 0; i < gpu.size(); ++i) {
        f.pixels[i] = {halfToFloat(gpu[i].red), halfToFloat(gpu[i].green), halfToFloat(gpu[i].blue),
                       halfToFloat(gpu[i].alpha)};
    }
    return f;
}

// One format is passed for both images, so the output must have been created with the input's
// format. The uniforms arrive by value, and Render gets the address of that copy, not of the
// caller's struct.
int renderImage(HostImage& input, HostImage& output, FringeluxUniforms uniforms) {
    fringelux::SimpleWorld in = input.world();
    fringelux::SimpleWorld out = output.world();
    return fringelux::Render(&in, &out, input.format, &uniforms);
}

// Walks a's dimensions and reads b at the same places, so b must be at least as large. Identical
// frames return 0 at (-1, -1), and an equal later difference does not replace the first one found.
Difference largestDifference(const Frame& a, const Frame& b) {
    Difference d;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Rgba& p = a.at(x, y);
            const Rgba& q = b.at(x, y);
            for (const double diff :
                 {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)}) {
                if (!(diff <= d.value)) {
                    d = {diff, x, y};
                }
            }
        }
    }
    return d;
}

std::string logText() {
    return testsupport::readFile(logger::detail::log_path());
}

bool hasLogLine(const std::string& level, const std::string& message) {
    const std::string text = logText();
    // The brackets tie the level to its own field of the line, so the word "info" inside a message
    // does not count as the level.
    const std::string tag = "] [" + level + "] [thread ";
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack a newline. Its end is then the text size, and start moves past
        // it, which ends the loop.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Level and message must be on the same line, so a message containing a line break is
        // never found.
        const std::string line = text.substr(start, end - start);
        if (line.find(tag) != std::string::npos && line.find(message) != std::string::npos) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace effecttest
