#pragma once
// `qv::gpu::Texture`: a move-only owner of one texture of the engine's device.
//
// Contract: the texture keeps pointers to the engine's `device`, `queue` and `instance`
// fields and releases its handle exactly once when it dies. `uploadInternal` writes tightly
// packed rows with one queue write; `readback` copies the whole texture into packed rows of
// RGBA16Float pixels (`width` x `height`, top row first), waiting for the mapping by
// processing the instance's events (no submissions while it waits). The staging buffer of a
// read-back is made by the first one and kept with the texture for the next (a texture
// reused frame after frame reads back without making one each time); a failed read-back
// drops it. On a lost device the mapping fails, which ends the wait with the failure line.
// Failures of both are logged at critical level and never thrown: the caller continues with
// whatever the texture or the output then holds. One thread uses a texture at a time;
// different textures may be used on different threads at once.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pix_half.h"
#include "webgpu/owned.h"
#include "webgpu/webgpu_abi.h"

namespace qv::gpu {

class Texture {
public:
    Texture() = default;
    Texture(WGPUDevice* deviceField, WGPUQueue* queueField, WGPUInstance* instanceField, WGPUTexture texture,
            int textureWidth, int textureHeight, WGPUTextureFormat textureFormat) noexcept
        : device(deviceField),
          queue(queueField),
          instance(instanceField),
          handle(texture),
          width(textureWidth),
          height(textureHeight),
          format(textureFormat) {}

    template <typename T>
    void uploadInternal(const T* data, int dataWidth, int dataHeight, int depth, size_t bytesPerPixel) {
        writePixels(static_cast<const void*>(data), dataWidth, dataHeight, depth, bytesPerPixel);
    }

    void readback(qv::dv::PixHalf* out);
    // The same read-back, true when `out` was written; false (with the same critical line)
    // when it failed, which leaves `out` untouched.
    [[nodiscard]] bool tryReadback(qv::dv::PixHalf* out);

    WGPUDevice* device = nullptr;
    WGPUQueue* queue = nullptr;
    WGPUInstance* instance = nullptr;  // whose events deliver the read-back's map callback
    wgpu::Owned<WGPUTexture> handle;
    int width = 0;
    int height = 0;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;

private:
    void writePixels(const void* data, int dataWidth, int dataHeight, int depth, size_t bytesPerPixel);
    // The kept staging buffer when it has `size` bytes; otherwise a new one (null on failure).
    WGPUBuffer stagingBuffer(uint64_t size);

    wgpu::Owned<WGPUBuffer> staging_;
    uint64_t stagingSize_ = 0;
};

// Bytes of one row of a `width`-pixel texture in a read-back's staging buffer (rows of a
// texture-to-buffer copy are padded to the copy alignment).
[[nodiscard]] uint64_t readbackRowBytes(int width);

namespace detail {
// Set by the first read-back of the process that needs row padding (its warning is logged once).
extern std::atomic<bool> s_alignment_warned;
}  // namespace detail

}  // namespace qv::gpu
