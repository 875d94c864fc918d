/*
 * Moves pixels between CPU memory and a GPU texture. Uploads go straight through the queue, while
 * a read-back copies the texture into a staging buffer, waits for that buffer to be mapped and
 * then strips the row padding into the caller's memory. The order submit, map, wait, copy out,
 * unmap is fixed, because each step relies on the one before it. The staging buffer stays with the
 * texture between read-backs, so its size record and its handle must change together.
 */
#include "texture.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Logger.h"
#include "webgpu/wgpu.h"

namespace qv::gpu {

namespace detail {
std::atomic<bool> s_alignment_warned{false};
}  // namespace detail

namespace {

constexpr uint64_t kCopyRowAlignment = 256;
// Read-back sizes come from this constant and not from `format`, so the texture's pixels must have
// the size of a `PixHalf`.
constexpr uint64_t kBytesPerPixel = sizeof(qv::dv::PixHalf);

// Shared by the waiting code and the map callback, which may run on another thread's submission.
struct MapState {
    // `status` is a plain field: it may be read only after `done` has been seen true.
    std::atomic<bool> done{false};
    WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Error;
};

// Mip level 0 of the whole texture from its origin, all aspects: the side of a copy or a write.
WGPUTexelCopyTextureInfo wholeTexture(WGPUTexture texture) {
    WGPUTexelCopyTextureInfo info{};
    info.texture = texture;
    info.mipLevel = 0;
    info.origin = WGPUOrigin3D{0, 0, 0};
    info.aspect = WGPUTextureAspect_All;
    return info;
}

}  // namespace

void Texture::writePixels(const void* data, int w, int h, int depth, size_t bytesPerPixel) {
    // Non-positive sizes would wrap to huge byte counts: treat them like missing data.
    if (data == nullptr || !handle || queue == nullptr || *queue == nullptr || w <= 0 || h <= 0 ||
        depth <= 0 || bytesPerPixel == 0) {
        logger::log(logger::lvl::critical) << "[Texture] Upload failed: invalid handle or data";
        return;
    }
    const auto uw = static_cast<uint32_t>(w);
    const auto uh = static_cast<uint32_t>(h);
    const auto ud = static_cast<uint32_t>(depth);
    // The multiplication is done in `size_t`. For example, 100 x 50 x 1 at 8 bytes per pixel gives
    // rows of 800 bytes and 40000 bytes in total.
    const size_t rowBytes = bytesPerPixel * uw;
    const size_t dataSize = rowBytes * uh * ud;

    const WGPUTexelCopyTextureInfo destination = wholeTexture(handle);

    WGPUTexelCopyBufferLayout layout{};
    layout.offset = 0;
    // A queue write, unlike a texture-to-buffer copy, has no 256-byte row rule, so the packed row
    // length can be passed unpadded.
    layout.bytesPerRow = static_cast<uint32_t>(rowBytes);
    layout.rowsPerImage = uh;

    const WGPUExtent3D extent{uw, uh, ud};
    wgpuQueueWriteTexture(*queue, &destination, data, dataSize, &layout, &extent);
}

uint64_t readbackRowBytes(int width) {
    const uint64_t unpadded = static_cast<uint64_t>(width) * kBytesPerPixel;
    // Rounds up to the next multiple of 256. With 8-byte pixels, width 100 gives 800 bytes, (800 +
    // 255) / 256 = 4, so 1024; width 32 gives exactly 256 and stays as it is.
    return (unpadded + kCopyRowAlignment - 1) / kCopyRowAlignment * kCopyRowAlignment;
}

void Texture::readback(qv::dv::PixHalf* out) {
    (void)tryReadback(out);
}

bool Texture::tryReadback(qv::dv::PixHalf* out) {
    // Without the instance no event processing could deliver the map callback: the wait below
    // would never end.
    if (out == nullptr || !handle || width <= 0 || height <= 0 || device == nullptr || *device == nullptr ||
        queue == nullptr || *queue == nullptr || instance == nullptr || *instance == nullptr) {
        logger::log(logger::lvl::critical) << "[Texture] Readback failed: invalid handle or data";
        return false;
    }
    const uint64_t unpadded = static_cast<uint64_t>(width) * kBytesPerPixel;
    const uint64_t padded = readbackRowBytes(width);
    const auto rows = static_cast<uint64_t>(height);

    // The padding test comes first, so a read-back without padding leaves the flag unset;
    // `exchange` lets just one thread log the warning.
    if (padded != unpadded && !detail::s_alignment_warned.exchange(true)) {
        logger::log(logger::lvl::warn)
            << "[Texture] Readback requires alignment padding: " << unpadded << " -> " << padded
            << " bytes/row "
            << "(width=" << width << ", misalignment=" << unpadded % kCopyRowAlignment << ")";
    }

    const uint64_t stagingSize = padded * rows;
    WGPUBuffer staging = stagingBuffer(stagingSize);
    if (staging == nullptr) {
        logger::log(logger::lvl::critical) << "[Texture] Failed to create staging buffer for readback";
        return false;
    }
    // Whatever goes wrong from here on may have left the buffer mapped or unusable: only a
    // read-back that completes keeps it for the next one.
    auto dropStaging = [this] {
        // Clearing the size along with the handle makes the next `stagingBuffer` call create a new
        // buffer.
        staging_.reset();
        stagingSize_ = 0;
    };

    const wgpu::Queue submitQueue(*queue, *instance);
    {
        // The inner scope releases the encoder and the command buffer before the wait begins.
        wgpu::Owned<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(*device, nullptr));
        if (!encoder) {
            logger::log(logger::lvl::critical) << "[Texture] Failed to create command encoder for readback";
            dropStaging();
            return false;
        }
        const WGPUTexelCopyTextureInfo source = wholeTexture(handle);

        WGPUTexelCopyBufferInfo destination{};
        destination.layout.offset = 0;
        destination.layout.bytesPerRow = static_cast<uint32_t>(padded);
        destination.layout.rowsPerImage = static_cast<uint32_t>(rows);
        destination.buffer = staging;

        // Depth 1 means that only the first layer is read back, which is what `out` has room for.
        const WGPUExtent3D extent{static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &extent);
        wgpu::Owned<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder, nullptr));
        const WGPUCommandBuffer batch[] = {commands.get()};
        submitQueue.submit(commands ? 1 : 0, commands ? batch : nullptr);
    }

    auto state = std::make_shared<MapState>();
    // Mapping is requested after the submit, so it completes only once the copy into the buffer
    // has finished. The lambda holds its own reference to `state`, which keeps it alive for the
    // callback.
    wgpu::Buffer(staging).mapAsync(WGPUMapMode_Read, 0, static_cast<size_t>(stagingSize),
                                   [state](WGPUMapAsyncStatus status, WGPUStringView) {
                                       state->status = status;
                                       // The release store pairs with the acquire load in
                                       // `processEventsUntil`, which makes the `status` written
                                       // just before it visible to the waiting thread.
                                       state->done.store(true, std::memory_order_release);
                                   });
    // The callback runs while the instance processes its events, once the copy is done; a
    // lost device runs it with a failure status.
    wgpu::Instance(*instance).processEventsUntil(state->done);

    if (state->status != WGPUMapAsyncStatus_Success) {
        logger::log(logger::lvl::critical)
            << "[Texture] Failed to map staging buffer (status: " << static_cast<int>(state->status) << ")";
        dropStaging();
        return false;
    }
    const auto* mapped = static_cast<const unsigned char*>(
        wgpuBufferGetConstMappedRange(staging, 0, static_cast<size_t>(stagingSize)));
    if (mapped == nullptr) {
        logger::log(logger::lvl::critical) << "[Texture] Failed to get mapped range";
        dropStaging();
        return false;
    }
    auto* dst = reinterpret_cast<unsigned char*>(out);
    if (padded == unpadded) {
        std::memcpy(dst, mapped, static_cast<size_t>(unpadded * rows));
    } else {
        for (uint64_t row = 0; row < rows; ++row) {
            // Source and destination advance by different strides: at width 100 with 8-byte
            // pixels, row 1 is read from offset 1024 and written to offset 800.
            std::memcpy(dst + unpadded * row, mapped + padded * row, static_cast<size_t>(unpadded));
        }
    }
    // `mapped` is invalid after this call. The buffer must be unmapped before the next read-back
    // can use it as a copy destination.
    wgpuBufferUnmap(staging);
    return true;
}

WGPUBuffer Texture::stagingBuffer(uint64_t size) {
    // Only an exact size match is reused, so a change of `width` or `height` that alters the byte
    // count leads to a new buffer.
    if (staging_ && stagingSize_ == size) {
        return staging_;
    }
    WGPUBufferDescriptor bufferDesc{};
    bufferDesc.label = wgpu::kEmptyString;
    // WebGPU allows `MapRead` to be combined with `CopyDst` only.
    bufferDesc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    bufferDesc.size = size;
    bufferDesc.mappedAtCreation = 0;
    // The new buffer is created before `reset` releases the old one, so both exist for a moment.
    staging_.reset(wgpuDeviceCreateBuffer(*device, &bufferDesc));
    stagingSize_ = staging_ ? size : 0;
    return staging_;
}

}  // namespace qv::gpu
