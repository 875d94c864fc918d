/*
 * Fills in WebGPU descriptors and asks the engine's device for textures, samplers and uniform
 * buffers, throwing when it gets a null handle. The objects handed out keep the addresses of the
 * engine's `device`, `queue` and `instance` fields rather than the handles in them, so the engine
 * must stay in place while they are in use.
 */
#include "render_session.h"

#include <stdexcept>

#include "webgpu/wgpu.h"

namespace qv::gpu {

RenderSession::RenderSession(Engine& sessionEngine, int frameWidth, int frameHeight)
    : engine(sessionEngine), width(frameWidth), height(frameHeight) {
    // The create functions use `engine.device` without checking it, so they rely on this test.
    if (!engine.initialized) {
        throw std::runtime_error("Engine must be initialized before creating session");
    }
}

Texture RenderSession::createTexture(int w, int h, WGPUTextureFormat format) {
    // Must come before the casts to uint32_t below, where -1 would turn into 4294967295.
    if (w <= 0 || h <= 0) {
        throw std::invalid_argument("Texture dimensions must be positive");
    }
    WGPUTextureDescriptor desc{};
    desc.nextInChain = nullptr;
    desc.label = wgpu::kEmptyString;
    // Texture's read-back copies out of the texture (CopySrc) and its upload writes into it
    // (CopyDst), so dropping either flag breaks that path.
    desc.usage = WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding |
                 WGPUTextureUsage_RenderAttachment;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = WGPUExtent3D{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
    desc.format = format;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    desc.viewFormatCount = 0;
    desc.viewFormats = nullptr;
    WGPUTexture handle = wgpuDeviceCreateTexture(engine.device, &desc);
    if (handle == nullptr) {
        throw std::runtime_error("Failed to create texture");
    }
    return Texture(&engine.device, &engine.queue, &engine.instance, handle, w, h, format);
}

Sampler RenderSession::createSampler(WGPUFilterMode filter, WGPUAddressMode addressMode) {
    WGPUSamplerDescriptor desc{};
    desc.nextInChain = nullptr;
    desc.label = wgpu::kEmptyString;
    desc.addressModeU = addressMode;
    desc.addressModeV = addressMode;
    desc.addressModeW = addressMode;
    desc.magFilter = filter;
    desc.minFilter = filter;
    desc.mipmapFilter = WGPUMipmapFilterMode_Nearest;
    desc.lodMinClamp = 0.0F;
    desc.lodMaxClamp = 1.0F;
    desc.compare = WGPUCompareFunction_Undefined;
    // WebGPU requires at least 1 here, so the zero from `desc{}` would be rejected.
    desc.maxAnisotropy = 1;
    WGPUSampler handle = wgpuDeviceCreateSampler(engine.device, &desc);
    if (handle == nullptr) {
        throw std::runtime_error("Failed to create sampler");
    }
    return Sampler(&engine.device, handle);
}

WGPUBuffer RenderSession::createUniformBufferHandle() {
    WGPUBufferDescriptor desc{};
    desc.nextInChain = nullptr;
    desc.label = wgpu::kEmptyString;
    desc.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    // One size serves every `T`, as UniformBuffer asserts that its value fits; CopyDst above is
    // what lets its `update` write through the queue.
    desc.size = kUniformBufferSize;
    desc.mappedAtCreation = 0;
    WGPUBuffer handle = wgpuDeviceCreateBuffer(engine.device, &desc);
    if (handle == nullptr) {
        throw std::runtime_error("Failed to create uniform buffer");
    }
    return handle;
}

}  // namespace qv::gpu
