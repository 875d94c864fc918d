#include "RenderUnified.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AESource.h"
#include "FallbackFrame.h"
#include "FringeluxUniforms.h"
#include "Logger.h"
#include "PluginManager.h"
#include "Render.h"
#include "SimpleWorld.h"
#include "WarningOverlay.h"
#include "engine.h"

namespace {

fringelux::SimpleWorld worldOf(const PF_LayerDef& layer) {
    fringelux::SimpleWorld world;
    world.width = layer.width;
    world.height = layer.height;
    world.rowBytes = layer.rowbytes;
    world.data = layer.data;
    world.originX = layer.origin_x;
    world.originY = layer.origin_y;
    return world;
}

// Hands the effect core a top-down copy of a layer whose rows run bottom-up (negative row
// bytes): the core steps rows forwards only. The output's copy is written back after a
// successful render. Layers that are top-down, empty, or whose rows are shorter than their
// pixels are left as they are.
class TopDownRows {
public:
    TopDownRows(fringelux::SimpleWorld& world, std::size_t bytesPerPixel) : original_(world) {
        if (world.rowBytes >= 0 || !fringelux::rowsHoldPixels(world, bytesPerPixel)) {
            return;
        }
        const std::int64_t rowPixels =
            static_cast<std::int64_t>(world.width) * static_cast<std::int64_t>(bytesPerPixel);
        if (rowPixels > std::numeric_limits<std::int32_t>::max()) {
            return;
        }
        rowPixels_ = static_cast<std::size_t>(rowPixels);
        packed_.resize(rowPixels_ * static_cast<std::size_t>(world.height));
        for (std::int32_t y = 0; y < world.height; ++y) {
            std::memcpy(packed_.data() + static_cast<std::size_t>(y) * rowPixels_, rowAt(original_, y),
                        rowPixels_);
        }
        world.data = packed_.data();
        world.rowBytes = static_cast<std::int32_t>(rowPixels);
    }

    void copyBack() const {
        if (packed_.empty()) {
            return;
        }
        for (std::int32_t y = 0; y < original_.height; ++y) {
            std::memcpy(rowAt(original_, y), packed_.data() + static_cast<std::size_t>(y) * rowPixels_,
                        rowPixels_);
        }
    }

private:
    static std::uint8_t* rowAt(const fringelux::SimpleWorld& world, std::int32_t y) {
        return static_cast<std::uint8_t*>(world.data) +
               static_cast<std::int64_t>(y) * static_cast<std::int64_t>(world.rowBytes);
    }

    fringelux::SimpleWorld original_;
    std::size_t rowPixels_ = 0;
    std::vector<std::uint8_t> packed_;
};

// Renders through the core; 0 when the output holds the frame.
int renderFrame(const PF_LayerDef& input, const PF_LayerDef& output, PixelFormat pixelFormat,
                FringeluxUniforms& uniforms) {
    fringelux::SimpleWorld in = worldOf(input);
    fringelux::SimpleWorld out = worldOf(output);
    const std::size_t bytes = pixelFormatBytes(pixelFormat);
    const TopDownRows inRows(in, bytes);
    const TopDownRows outRows(out, bytes);
    if (in.rowBytes < 0 || out.rowBytes < 0) {
        // Bottom-up rows shorter than their pixels: nothing can be walked safely.
        return 1;
    }
    const int result = fringelux::Render(&in, &out, pixelFormat, &uniforms);
    if (result == 0) {
        outRows.copyBack();
    }
    return result;
}

}  // namespace

AEFormatInfo aeFormatInfo(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB128:
            return {PixelFormat::AE_F32_ARGB, 16};
        case PF_PixelFormat_ARGB64:
            return {PixelFormat::AE_U16_ARGB, 8};
        case PF_PixelFormat_ARGB32:
            return {PixelFormat::AE_U8_ARGB, 4};
        default:
            return {PixelFormat::AE_U8_ARGB, 0};
    }
}

PF_Err RenderUnified(PF_InData* in_data, PF_OutData* /*out_data*/, PF_LayerDef* input, PF_LayerDef* output,
                     int format) {
    const up::AESource source = up::AESource::over(in_data, nullptr);
    FringeluxUniforms uniforms{};
    PluginManager::kParams.fetch(source, uniforms);

    const AEFormatInfo info = aeFormatInfo(format);
    if (renderFrame(*input, *output, info.pixelFormat, uniforms) == 0) {
        return PF_Err_NONE;
    }

    qv::gpu::Engine::GetInstance();
    logger::log(logger::lvl::warn)
        << "[Fringelux] Render fallback: dimmed passthrough frame with warning plate";
    const fringelux::SimpleWorld outputWorld = worldOf(*output);
    fringelux::copyIntoFallbackFrame(worldOf(*input), outputWorld, info.fallbackBytes);
    const std::vector<std::string> lines = fringelux::fallbackWarningLines(input->width, input->height);
    // The overlay steps rows by their row bytes: rows shorter than their pixels are not drawn on.
    if (info.fallbackBytes == 0 || fringelux::rowsHoldPixels(outputWorld, info.fallbackBytes)) {
        fringelux::applyWarningOverlay(output, format, lines);
    }
    return PF_Err_NONE;
}
