#include "ImageProcessor.h"

#include <cstddef>
#include <cstdint>

#include "FallbackFrame.h"
#include "Logger.h"
#include "Render.h"
#include "SimpleWorld.h"
#include "WarningOverlay.h"

namespace {

// The area from (0, 0) to (width, height) of a host image as the effect core sees it; false when
// the image does not hold all of it (its bounds, a null pointer or rows shorter than a row of
// pixels), so that nothing outside the host's image is ever read or written.
bool describeImage(const OFX::Image& image, std::int32_t width, std::int32_t height,
                   std::size_t bytesPerPixel, fringelux::SimpleWorld& world) {
    const OfxRectI bounds = image.getBounds();
    const auto rowBytes = static_cast<std::int64_t>(image.getRowBytes());
    const auto imageWidth = static_cast<std::int64_t>(bounds.x2) - bounds.x1;
    const std::int64_t rowLength = rowBytes < 0 ? -rowBytes : rowBytes;
    if (image.getPixelData() == nullptr || bounds.x1 > 0 || bounds.y1 > 0 || bounds.x2 < width ||
        bounds.y2 < height || rowLength < imageWidth * static_cast<std::int64_t>(bytesPerPixel)) {
        return false;
    }
    // The host's data pointer addresses pixel (x1, y1); the world starts at pixel (0, 0).
    const std::int64_t offset =
        -static_cast<std::int64_t>(bounds.y1) * rowBytes -
        static_cast<std::int64_t>(bounds.x1) * static_cast<std::int64_t>(bytesPerPixel);
    world.width = width;
    world.height = height;
    world.rowBytes = image.getRowBytes();
    world.data = static_cast<std::uint8_t*>(image.getPixelData()) + offset;
    world.originX = 0;
    world.originY = 0;
    return true;
}

// The same rows seen top row first: OpenFX rows go up from the bottom, the plate's text goes down.
fringelux::SimpleWorld upright(const fringelux::SimpleWorld& world) {
    fringelux::SimpleWorld flipped = world;
    flipped.data = static_cast<std::uint8_t*>(world.data) +
                   static_cast<std::int64_t>(world.height - 1) * static_cast<std::int64_t>(world.rowBytes);
    flipped.rowBytes = -world.rowBytes;
    return flipped;
}

}  // namespace

const char* bitDepthName(int bitDepth) {
    switch (bitDepth) {
        case OFX::eBitDepthNone:
            return "None";
        case OFX::eBitDepthUByte:
            return "8-bit (UByte)";
        case OFX::eBitDepthUShort:
            return "16-bit (UShort)";
        case OFX::eBitDepthHalf:
            return "16-bit Half";
        case OFX::eBitDepthFloat:
            return "32-bit Float";
        case OFX::eBitDepthCustom:
            return "Custom";
        default:
            return "Unknown BitDepth";
    }
}

std::optional<PixelFormat> pixelFormatForBitDepth(int bitDepth) {
    switch (bitDepth) {
        case OFX::eBitDepthUByte:
            return PixelFormat::DV_U8_RGBA;
        case OFX::eBitDepthUShort:
            return PixelFormat::DV_U16_RGBA;
        case OFX::eBitDepthHalf:
            return PixelFormat::DV_HALF_RGBA;
        case OFX::eBitDepthFloat:
            return PixelFormat::DV_F32_RGBA;
        default:
            return std::nullopt;
    }
}

FringeluxImageProcessor::~FringeluxImageProcessor() = default;

void FringeluxImageProcessor::multiThreadProcessImages(OfxRectI procWindow) {
    const std::optional<PixelFormat> format = pixelFormatForBitDepth(bitDepth);
    if (!format) {
        logger::log(logger::lvl::err) << bitDepth << " is unsupported";
        throw OFX::Exception::Suite(kOfxStatErrUnsupported);
    }
    if (procWindow.x2 <= 0 || procWindow.y2 <= 0) {
        return;  // nothing to fill
    }
    const std::size_t bytesPerPixel = pixelFormatBytes(*format);
    fringelux::SimpleWorld source;
    fringelux::SimpleWorld destination;
    if (dstImg_ == nullptr || sourceImage == nullptr ||
        !describeImage(*sourceImage, procWindow.x2, procWindow.y2, bytesPerPixel, source) ||
        !describeImage(*dstImg_, procWindow.x2, procWindow.y2, bytesPerPixel, destination)) {
        logger::log(logger::lvl::err) << "Images do not cover the render window";
        throw OFX::Exception::Suite(kOfxStatErrValue);
    }

    if (fringelux::Render(&source, &destination, *format, uniforms) == 0) {
        return;
    }
    // The frame could not be rendered: show the input dimmed under the warning plate rather than
    // whatever the host's buffer held.
    logger::log(logger::lvl::warn)
        << "[Fringelux] Render fallback: dimmed passthrough frame with warning plate";
    // The copy is handed a descending view of the output (both images turned alike, so rows still
    // pair up): it then clears only each row's pixels, never bytes past the window's last row.
    const bool turn = destination.rowBytes > 0;
    fringelux::copyIntoFallbackFrame(turn ? upright(source) : source,
                                     turn ? upright(destination) : destination, bytesPerPixel);
    fringelux::applyWarningOverlay(upright(destination), *format,
                                   fringelux::fallbackWarningLines(source.width, source.height));
}
