#pragma once
// `qv::gpu::RenderSession`: creates the per-frame GPU objects on the initialised engine.
//
// Contract: constructing a session on an engine that is not initialised throws
// std::runtime_error. The session owns nothing: every object a create operation returns owns
// and releases its own handle. Creation failures throw (std::invalid_argument for
// non-positive texture sizes, before the device is touched; std::runtime_error when the
// device returns no object). A session is used by one thread; sessions on different threads
// share the engine's device and queue.
#include <stdexcept>

#include "engine.h"
#include "sampler.h"
#include "texture.h"
#include "uniform_buffer.h"
#include "webgpu/webgpu_abi.h"

namespace qv::gpu {

class RenderSession {
public:
    RenderSession(Engine& sessionEngine, int frameWidth, int frameHeight);
    ~RenderSession() = default;
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // A 2D texture (1 mip, 1 sample) usable as copy source and destination, for sampling and
    // as a render target.
    [[nodiscard]] Texture createTexture(int width, int height, WGPUTextureFormat format);
    [[nodiscard]] Sampler createSampler(WGPUFilterMode filter, WGPUAddressMode addressMode);

    template <typename T>
    [[nodiscard]] UniformBuffer<T> createUniformBuffer(const T* initial) {
        UniformBuffer<T> buffer(&engine.device, &engine.queue, createUniformBufferHandle());
        if (initial != nullptr) {
            buffer.update(*initial);
        }
        return buffer;
    }

    Engine& engine;
    int width;
    int height;

private:
    WGPUBuffer createUniformBufferHandle();
};

}  // namespace qv::gpu
