/*
 * Prepares the text and the background picture of the fallback frame. The text depends on the
 * engine's render warning and texture limit; the picture is a cleared output with the overlapping
 * part of the input copied in. Both images pass the same row check before their pixels are
 * addressed, and offsets are computed in 64-bit arithmetic so that negative strides and origins
 * work.
 */
#include "FallbackFrame.h"

#include <algorithm>
#include <cstring>

#include "engine.h"

namespace fringelux {

namespace {

// All bits set, the value that marks an undefined 32-bit limit.
constexpr std::uint32_t kUndefinedDimension = 0xFFFFFFFFu;

// Widens before negating, because -2147483648 has no positive counterpart in 32 bits.
std::int64_t magnitude(std::int32_t value) {
    return value < 0 ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

// Row y of an image, with the row offset computed in signed 64-bit arithmetic.
std::uint8_t* rowAt(const SimpleWorld& world, std::int64_t y) {
    // data is the start of row 0, so with rowBytes -32 row 2 begins 64 bytes before it.
    return static_cast<std::uint8_t*>(world.data) + y * static_cast<std::int64_t>(world.rowBytes);
}

}  // namespace

std::vector<std::string> fallbackWarningLines(std::int32_t inputWidth, std::int32_t inputHeight) {
    qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
    const std::string warning = engine.getRenderWarning();
    const std::uint32_t limit = engine.deviceLimits.maxTextureDimension2D;

    std::vector<std::string> lines;
    lines.emplace_back(warning.find("readback") != std::string::npos ? "READBACK TOO LARGE"
                                                                     : "FRAME SIZE NOT SUPPORTED");
    if (limit != kUndefinedDimension) {
        // An input of 9000 by 4000 with limit 8192 gives "9000X4000 > MAX 8192". The X is upper
        // case because the overlay font draws lower-case letters as blanks.
        lines.push_back(std::to_string(inputWidth) + "X" + std::to_string(inputHeight) + " > MAX " +
                        std::to_string(limit));
    } else {
        lines.emplace_back("REDUCE FRAME SIZE");
    }
    lines.emplace_back("REDUCE FRAME SIZE");
    return lines;
}

bool rowsHoldPixels(const SimpleWorld& world, std::size_t bytesPerPixel) {
    if (world.data == nullptr || world.width <= 0 || world.height <= 0 || bytesPerPixel == 0) {
        return false;
    }
    const auto pixelBytes = static_cast<std::int64_t>(world.width) * static_cast<std::int64_t>(bytesPerPixel);
    // At width 100 and 8 bytes per pixel a row needs 800 bytes, so a stride of 800 or -800 passes
    // and 799 does not.
    return magnitude(world.rowBytes) >= pixelBytes;
}

void copyIntoFallbackFrame(const SimpleWorld& input, const SimpleWorld& output, std::size_t bytesPerPixel) {
    // With null input data the output is not even cleared, unlike an input whose rows are too
    // short, which is rejected only after clearing.
    if (input.data == nullptr || !rowsHoldPixels(output, bytesPerPixel)) {
        return;
    }
    const auto bpp = static_cast<std::int64_t>(bytesPerPixel);
    // The stride cannot be 0 here, since rowsHoldPixels requires at least one pixel's bytes per
    // row.
    if (output.rowBytes > 0) {
        std::memset(output.data, 0,
                    static_cast<std::size_t>(output.rowBytes) * static_cast<std::size_t>(output.height));
    } else {
        // Bottom-up rows: the bytes beyond the pixels of row 0 may lie outside the image.
        const auto pixelBytes = static_cast<std::size_t>(output.width * bpp);
        for (std::int64_t y = 0; y < output.height; ++y) {
            std::memset(rowAt(output, y), 0, pixelBytes);
        }
    }
    if (!rowsHoldPixels(input, bytesPerPixel)) {
        return;
    }

    // A positive origin shifts the destination, a negative one skips source pixels. For an output
    // 60 wide and an input 100 wide, originX 20 gives dx 20, sx 0 and cw 40; originX -10 gives dx
    // 0, sx 10 and cw 60.
    const std::int64_t dx = std::max<std::int64_t>(input.originX, 0);
    const std::int64_t dy = std::max<std::int64_t>(input.originY, 0);
    const std::int64_t sx = std::max<std::int64_t>(-static_cast<std::int64_t>(input.originX), 0);
    const std::int64_t sy = std::max<std::int64_t>(-static_cast<std::int64_t>(input.originY), 0);
    const std::int64_t cw = std::min<std::int64_t>(output.width - dx, input.width - sx);
    const std::int64_t ch = std::min<std::int64_t>(output.height - dy, input.height - sy);
    // No overlap, as with originX 60 on an output 60 wide. Leaving here also keeps a negative
    // width from becoming a huge size_t below.
    if (cw < 1 || ch < 1) {
        return;
    }
    const auto rowCopy = static_cast<std::size_t>(cw * bpp);
    for (std::int64_t r = 0; r < ch; ++r) {
        // Each image is stepped by its own stride, so their row directions may differ. memcpy
        // requires that the two pixel ranges do not overlap in memory.
        std::memcpy(rowAt(output, dy + r) + dx * bpp, rowAt(input, sy + r) + sx * bpp, rowCopy);
    }
}

}  // namespace fringelux
