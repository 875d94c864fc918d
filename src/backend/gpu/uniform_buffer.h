#pragma once
// `qv::gpu::UniformBuffer<T>`: a move-only owner of one 256-byte uniform buffer holding a `T`.
//
// Contract: `update` writes the `sizeof(T)` bytes of the value at offset 0 through the
// engine's queue (ordered before later submissions); without a buffer it logs one critical
// line and writes nothing. The handle is released exactly once when the object dies.
#include <cstdint>
#include <type_traits>

#include "logger_access.h"
#include "webgpu/owned.h"
#include "webgpu/webgpu_abi.h"

namespace qv::gpu {

// Every uniform buffer is this long, whatever the size of the value it holds.
inline constexpr uint64_t kUniformBufferSize = 256;

template <typename T>
class UniformBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "uniform values are copied byte for byte");
    static_assert(sizeof(T) <= kUniformBufferSize, "a uniform value must fit the 256-byte buffer");

public:
    UniformBuffer() = default;
    UniformBuffer(WGPUDevice* deviceField, WGPUQueue* queueField, WGPUBuffer buffer) noexcept
        : device(deviceField), queue(queueField), handle(buffer) {}

    void update(const T& value) {
        if (!handle || queue == nullptr || *queue == nullptr) {
            detail::logCritical("[UniformBuffer] Update failed: invalid handle");
            return;
        }
        wgpuQueueWriteBuffer(*queue, handle, 0, &value, sizeof(T));
    }

    WGPUDevice* device = nullptr;
    WGPUQueue* queue = nullptr;
    wgpu::Owned<WGPUBuffer> handle;
};

}  // namespace qv::gpu
