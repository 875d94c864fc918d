/*
 * Renders one frame: host pixels become packed half-float RGBA, go through one GPU pass, are read
 * back and converted to the host format again. The public entry checks its pointers and the
 * engine, then hands over to a worker whose standard exceptions it turns into a failure code. The
 * worker refuses oversized frames before it takes any GPU resource. It completes the uniform block
 * before creating the buffer from it, and fills the upload array before the texture. An output
 * that matches the input is written directly, any other through a cropped copy.
 */
#include "Render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Logger.h"
#include "ParamTable.h"
#include "PixelConversion.h"
#include "Pixels.h"
#include "ShaderSource.h"
#include "engine.h"
#include "frame_resources.h"
#include "render_pipeline_builder.h"
#include "render_session.h"

namespace fringelux {
namespace {

// The engine's pixel type and ours are the same layout; arrays pass between them unchanged.
static_assert(sizeof(qv::dv::PixHalf) == sizeof(dv::PixHalf));
// Equal size alone would let swapped channels through. The offsets must agree too, because the
// host arrays are reinterpreted between the two types without any per-channel copy.
static_assert(offsetof(qv::dv::PixHalf, red) == offsetof(dv::PixHalf, red));
static_assert(offsetof(qv::dv::PixHalf, green) == offsetof(dv::PixHalf, green));
static_assert(offsetof(qv::dv::PixHalf, blue) == offsetof(dv::PixHalf, blue));
static_assert(offsetof(qv::dv::PixHalf, alpha) == offsetof(dv::PixHalf, alpha));

// WebGPU uses the all-ones value for a limit that was not specified. The size checks below skip
// such a limit instead of comparing with it.
constexpr std::uint32_t kUndefinedU32 = 0xFFFFFFFFu;
constexpr std::uint64_t kUndefinedU64 = 0xFFFFFFFFFFFFFFFFull;

// The Edge Mode choices count from 0: 1 is Mirror Repeat and 3 is Repeat. Transparency (0), Clamp
// to Edge (2) and any value outside the list share the default branch.
WGPUAddressMode addressModeFor(std::uint32_t edgeMode) {
    switch (edgeMode) {
        case 1:
            return WGPUAddressMode_MirrorRepeat;
        case 3:
            return WGPUAddressMode_Repeat;
        default:
            return WGPUAddressMode_ClampToEdge;  // Transparency tests its own bounds
    }
}

// Row bytes are signed in the host structures and widened with their sign.
std::size_t widenRowBytes(std::int32_t rowBytes) {
    // The conversions read row bytes above PTRDIFF_MAX as a negative stride, so the sign has to
    // survive: with a 64-bit size_t, -320 becomes 2^64 - 320.
    return static_cast<std::size_t>(static_cast<std::int64_t>(rowBytes));
}

// Expects non-null pointers and an initialised engine, both checked by the caller. Returns 0 or 1,
// may throw, and changes the caller's uniform block in place.
int renderChecked(qv::gpu::Engine& engine, SimpleWorld* in, SimpleWorld* out, PixelFormat format,
                  FringeluxUniforms* uniforms) {
    const int w = in->width;
    const int h = in->height;
    logger::log(logger::lvl::info) << "[Fringelux] Render " << w << "x" << h << " -> " << out->width << "x"
                                   << out->height << " offset=(" << in->originX << "," << in->originY << ")"
                                   << " fmt=" << pixelFormatName(format)
                                   << " edgeMode=" << uniforms->border_type;

    uniforms->resolution = {static_cast<float>(w), static_cast<float>(h)};
    uniforms->pix_size = {1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h)};
    // Not every caller fills the block through the parameter table: the loop count stays bounded.
    uniforms->samples = std::min(uniforms->samples, static_cast<std::uint32_t>(params::kSamplesMax));

    const std::uint32_t maxDimension = engine.deviceLimits.maxTextureDimension2D;
    const std::uint64_t maxBuffer = engine.deviceLimits.maxBufferSize;
    // The padded staging buffer of the read-back: rows rounded up to 256 bytes.
    const std::int64_t paddedRow = (static_cast<std::int64_t>(w) * 8 + 255) & ~static_cast<std::int64_t>(255);
    // For w = 100 and h = 50 a row has 800 bytes, padded to 1024, so the buffer needs 51200 bytes.
    // The 64-bit product keeps large frames from wrapping before the comparison with the limit.
    const std::int64_t readbackBytes = paddedRow * static_cast<std::int64_t>(h);
    logger::log(logger::lvl::info) << "[Fringelux] WebGPU limits: maxTextureDimension2D=" << maxDimension
                                   << " maxBufferSize=" << maxBuffer
                                   << " requestedReadbackBytes=" << readbackBytes;

    // The cast to unsigned turns a negative width or height into a huge number, so this test
    // refuses it as well when the limit is known.
    if (maxDimension != kUndefinedU32 &&
        (static_cast<std::uint32_t>(w) > maxDimension || static_cast<std::uint32_t>(h) > maxDimension)) {
        engine.setRenderWarning("Unsupported frame size for current WebGPU device: " + std::to_string(w) +
                                "x" + std::to_string(h) +
                                " (device maxTextureDimension2D=" + std::to_string(maxDimension) + ")");
        logger::log(logger::lvl::err)
            << "[Fringelux] Render skipped: texture exceeds WebGPU limit "
            << "(requested=" << w << "x" << h << ", maxTextureDimension2D=" << maxDimension << ")";
        return 1;
    }
    if (maxBuffer != kUndefinedU64 && static_cast<std::uint64_t>(readbackBytes) > maxBuffer) {
        engine.setRenderWarning(
            "Unsupported frame readback size for current WebGPU device: " + std::to_string(readbackBytes) +
            " bytes (device maxBufferSize=" + std::to_string(maxBuffer) + ")");
        logger::log(logger::lvl::err)
            << "[Fringelux] Render skipped: readback buffer exceeds WebGPU limit "
            << "(requested=" << readbackBytes << ", maxBufferSize=" << maxBuffer << ")";
        return 1;
    }

    // The frame's textures and host arrays come from the engine's pool: a frame of a size and
    // format rendered before takes them over from it instead of making them again.
    qv::gpu::RenderSession session(engine, w, h);
    // The lease must live until the read-back array has been converted: both textures and both
    // host arrays belong to it. Declared after the session, it is also destroyed before it.
    const qv::gpu::FrameResourcePool::Lease frame =
        engine.frameResources.checkout(session, w, h, WGPUTextureFormat_RGBA16Float);

    // Both sizes are positive here: texture creation refuses anything else.
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // The conversion writes every pixel of the array or fails before it is used.
    auto* const upload = reinterpret_cast<dv::PixHalf*>(frame->upload.get());
    if (convertToGPU(in->data, widenRowBytes(in->rowBytes), upload, w, h, format)) {
        logger::log(logger::lvl::err) << "[Fringelux] Failed to convert input pixels to GPU format";
        return 1;
    }
    qv::gpu::Texture& inputTexture = frame->input;
    inputTexture.uploadInternal<qv::dv::PixHalf>(frame->upload.get(), inputTexture.width, inputTexture.height,
                                                 1, 8);

    qv::gpu::UniformBuffer<FringeluxUniforms> uniformBuffer =
        session.createUniformBuffer<FringeluxUniforms>(uniforms);
    qv::gpu::Sampler sampler =
        session.createSampler(WGPUFilterMode_Linear, addressModeFor(uniforms->border_type));
    qv::gpu::Texture& outputTexture = frame->output;

    qv::gpu::RenderPipelineBuilder builder = engine.createPipelineBuilder();
    // The binds follow the shader's binding numbers: 0 texture, 1 sampler, 2 uniform block. Keep
    // the order in step with the WGSL text.
    builder.shader(std::string(chromaticShaderSource()))
        .entryPoints("vs_main", "fs_chromatic")
        .bind(inputTexture)
        .bind(sampler)
        .bind(uniformBuffer)
        .execute(outputTexture);

    // A failed read-back (logged by the texture) leaves the frame as zeros, as an array filled
    // with zeros beforehand would; a good one writes every pixel.
    dv::PixHalf* const readback = reinterpret_cast<dv::PixHalf*>(frame->readback.get());
    if (!outputTexture.tryReadback(frame->readback.get())) {
        std::fill(readback, readback + pixels, dv::PixHalf{0, 0, 0, 0});
    }

    if (in->originX == 0 && in->originY == 0 && out->width == w && out->height == h) {
        if (convertFromGPU(readback, out->data, widenRowBytes(out->rowBytes), w, h, format)) {
            logger::log(logger::lvl::err) << "[Fringelux] Failed to convert GPU readback to output format";
            return 1;
        }
        // Cleared only once the pixels are written, so the text of an earlier refused frame does
        // not outlive a good one.
        engine.clearRenderWarning();
        return 0;
    }

    // Offset output: only the overlap of the placed input and the output is written. 64-bit
    // arithmetic keeps extreme origins from overflowing.
    const std::int64_t ox = in->originX;
    const std::int64_t oy = in->originY;
    // dx, dy is the overlap's corner in the output, sx, sy its corner in the input. Input 100x50
    // at origin (-10, 20) on an 80x60 output gives dx = 0, dy = 20, sx = 10, sy = 0, then cw =
    // min(80, 90) = 80 and ch = min(40, 50) = 40.
    const std::int64_t dx = std::max<std::int64_t>(ox, 0);
    const std::int64_t dy = std::max<std::int64_t>(oy, 0);
    const std::int64_t sx = std::max<std::int64_t>(-ox, 0);
    const std::int64_t sy = std::max<std::int64_t>(-oy, 0);
    const std::int64_t cw = std::min<std::int64_t>(out->width - dx, w - sx);
    const std::int64_t ch = std::min<std::int64_t>(out->height - dy, h - sy);
    // The input lies wholly outside the output. That counts as success: no pixel is written and
    // the render warning keeps its state.
    if (cw <= 0 || ch <= 0) {
        return 0;
    }
    const auto copyWidth = static_cast<std::size_t>(cw);
    // convertFromGPU takes its source rows as packed at the width it is given, so a crop of the
    // wider read-back has to be gathered into an array of its own first.
    std::vector<dv::PixHalf> overlap(copyWidth * static_cast<std::size_t>(ch));
    for (std::int64_t r = 0; r < ch; ++r) {
        // In the example above, row r = 3 starts at pixel 3 * 100 + 10 = 310 of the read-back and
        // lands at 3 * 80 = 240 of the crop.
        const auto* from = readback + static_cast<std::size_t>((sy + r) * w + sx);
        std::copy(from, from + copyWidth, overlap.data() + static_cast<std::size_t>(r) * copyWidth);
    }
    void* target = nullptr;
    // A null output stays null, without an offset added, so that convertFromGPU recognises and
    // refuses it.
    if (out->data != nullptr) {
        // Signed arithmetic lets a negative stride step down in memory: dy = 20 with row bytes of
        // -320 moves the start by -6400 bytes.
        const std::int64_t offset = dy * static_cast<std::int64_t>(out->rowBytes) +
                                    dx * static_cast<std::int64_t>(pixelFormatBytes(format));
        target = static_cast<std::uint8_t*>(out->data) + offset;
    }
    // The casts to int lose nothing, since cw and ch never exceed w and h. The stride remains that
    // of the whole output, so pixels outside the overlap keep their contents.
    if (convertFromGPU(overlap.data(), target, widenRowBytes(out->rowBytes), static_cast<int>(cw),
                       static_cast<int>(ch), format)) {
        logger::log(logger::lvl::err)
            << "[Fringelux] Failed to convert GPU readback to output format (offset)";
        return 1;
    }
    engine.clearRenderWarning();
    return 0;
}

}  // namespace

// Neither early refusal touches the render warning; they only log and return 1.
int Render(SimpleWorld* in, SimpleWorld* out, PixelFormat format, FringeluxUniforms* uniforms) {
    if (in == nullptr || out == nullptr || uniforms == nullptr) {
        logger::log(logger::lvl::err) << "[Fringelux] Render: null input/output/uniforms";
        return 1;
    }
    qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
    if (!engine.initialized) {
        logger::log(logger::lvl::err) << "[Fringelux] Render: engine not initialized";
        return 1;
    }
    try {
        // By the time a handler runs, unwinding has already released the worker's lease, session
        // and buffers. The handler only records the message and returns 1.
        return renderChecked(engine, in, out, format, uniforms);
    } catch (const std::exception& e) {
        engine.setRenderWarning(std::string("Fringelux render exception: ") + e.what());
        logger::log(logger::lvl::err) << "[Fringelux] Render error: " << e.what();
        return 1;
    }
}

}  // namespace fringelux
