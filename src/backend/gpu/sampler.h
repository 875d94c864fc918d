#pragma once
// `qv::gpu::Sampler`: a move-only owner of one sampler of the engine's device; the handle
// is released exactly once when the sampler dies.
#include "webgpu/owned.h"
#include "webgpu/webgpu_abi.h"

namespace qv::gpu {

class Sampler {
public:
    Sampler() = default;
    Sampler(WGPUDevice* deviceField, WGPUSampler sampler) noexcept : device(deviceField), handle(sampler) {}

    WGPUDevice* device = nullptr;
    wgpu::Owned<WGPUSampler> handle;
};

}  // namespace qv::gpu
