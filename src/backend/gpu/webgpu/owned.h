#pragma once
// `wgpu::Owned<H>`: the one owner of a WebGPU object handle.
//
// Contract: an `Owned` holds at most one handle and releases it (with the matching
// `wgpu<Type>Release`) exactly once, when it is reset, reassigned or destroyed. Moving
// takes the handle and leaves the source empty; copying is not possible. `detach()` hands
// the handle back to the caller without releasing it. An empty owner releases nothing.
#include <utility>

#include "webgpu/webgpu_abi.h"

namespace wgpu {

namespace detail {
inline void releaseHandle(WGPUAdapter h) {
    wgpuAdapterRelease(h);
}
inline void releaseHandle(WGPUBindGroup h) {
    wgpuBindGroupRelease(h);
}
inline void releaseHandle(WGPUBindGroupLayout h) {
    wgpuBindGroupLayoutRelease(h);
}
inline void releaseHandle(WGPUBuffer h) {
    wgpuBufferRelease(h);
}
inline void releaseHandle(WGPUCommandBuffer h) {
    wgpuCommandBufferRelease(h);
}
inline void releaseHandle(WGPUCommandEncoder h) {
    wgpuCommandEncoderRelease(h);
}
inline void releaseHandle(WGPUDevice h) {
    wgpuDeviceRelease(h);
}
inline void releaseHandle(WGPUInstance h) {
    wgpuInstanceRelease(h);
}
inline void releaseHandle(WGPUPipelineLayout h) {
    wgpuPipelineLayoutRelease(h);
}
inline void releaseHandle(WGPUQueue h) {
    wgpuQueueRelease(h);
}
inline void releaseHandle(WGPURenderPassEncoder h) {
    wgpuRenderPassEncoderRelease(h);
}
inline void releaseHandle(WGPURenderPipeline h) {
    wgpuRenderPipelineRelease(h);
}
inline void releaseHandle(WGPUSampler h) {
    wgpuSamplerRelease(h);
}
inline void releaseHandle(WGPUShaderModule h) {
    wgpuShaderModuleRelease(h);
}
inline void releaseHandle(WGPUTexture h) {
    wgpuTextureRelease(h);
}
inline void releaseHandle(WGPUTextureView h) {
    wgpuTextureViewRelease(h);
}
}  // namespace detail

template <typename Handle>
class Owned {
public:
    Owned() noexcept = default;
    explicit Owned(Handle handle) noexcept : handle_(handle) {}
    ~Owned() { reset(); }

    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }

    // Releases the held handle (if any) and takes `handle` instead.
    void reset(Handle handle = nullptr) noexcept {
        Handle old = std::exchange(handle_, handle);
        if (old != nullptr) {
            detail::releaseHandle(old);
        }
    }

    // Gives up ownership without releasing.
    [[nodiscard]] Handle detach() noexcept { return std::exchange(handle_, nullptr); }

    [[nodiscard]] Handle get() const noexcept { return handle_; }
    operator Handle() const noexcept {
        return handle_;
    }  // NOLINT(google-explicit-constructor): drop-in for the raw handle
    explicit operator bool() const noexcept { return handle_ != nullptr; }

private:
    Handle handle_ = nullptr;
};

}  // namespace wgpu
