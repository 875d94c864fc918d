#pragma once
// `qv::gpu::RenderPipelineBuilder`: one full-screen render pass.
//
// Contract: configure with `shader`, `entryPoints` and `bind` (binding numbers follow the
// order of the `bind` calls, from 0), then `execute` into a target texture: it compiles the
// shader module, builds the bind-group layout, bind group and pipeline, records and submits one
// pass drawing three vertices without blending into the cleared target, and releases every
// object it created, also when a step throws. The shader module, layout and pipeline of a
// configuration are kept in the engine's pipeline cache and reused by later executions of
// any builder on any thread; the bind group is made per execution (see pipeline_cache.h). Creation failures
// throw std::runtime_error; validation errors that do not make a creation fail (a shader that does not
// compile, bindings that do not match) reach the engine's uncaptured-error handler and `execute` returns
// normally. Configuration is not changed by `execute`. The builder holds the resources' handles without
// owning them: they must outlive the execution. One thread uses a builder; builders on different threads
// share the engine's device and queue.
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline_cache.h"
#include "sampler.h"
#include "texture.h"
#include "uniform_buffer.h"
#include "webgpu/owned.h"
#include "webgpu/webgpu_abi.h"

namespace qv::gpu {

class Engine;

class RenderPipelineBuilder {
public:
    struct BindingEntry {
        enum Kind : int { kTexture = 0, kSampler = 1, kUniformBuffer = 2 };
        Kind kind = kTexture;
        uint32_t binding = 0;
        WGPUTexture texture = nullptr;
        WGPUSampler sampler = nullptr;
        WGPUBuffer buffer = nullptr;
        uint64_t size = 0;
    };

    explicit RenderPipelineBuilder(Engine* owner);

    RenderPipelineBuilder& shader(std::string source);
    RenderPipelineBuilder& entryPoints(std::string vertex, std::string fragment);
    RenderPipelineBuilder& bind(const Texture& texture);
    RenderPipelineBuilder& bind(const Sampler& sampler);
    template <typename T>
    RenderPipelineBuilder& bind(const UniformBuffer<T>& buffer) {
        return bindBuffer(buffer.handle, sizeof(T));
    }

    void execute(Texture& target);
    // Builds and caches the pipeline of the current configuration for targets of `format`
    // without drawing, so that the next execution finds it ready.
    void prepare(WGPUTextureFormat format);

    Engine* engine;
    std::string shaderSource;
    std::string vertexEntry = "vs_main";
    std::string fragmentEntry = "fs_main";
    std::vector<BindingEntry> bindings;
    int nextBinding = 0;
    int blendMode = 0;  // 0: no blending, the fragment output replaces the target
    WGPULoadOp loadOp = WGPULoadOp_Clear;
    unsigned int vertexCount = 3;
    unsigned int instanceCount = 1;

private:
    // What decides the compiled pipeline: shader, entry points, binding layout, target format.
    PipelineKey pipelineKey(WGPUTextureFormat format) const;
    RenderPipelineBuilder& bindBuffer(WGPUBuffer buffer, uint64_t size);
    // Gives `entry` the next binding number and appends it.
    RenderPipelineBuilder& append(BindingEntry entry);

    wgpu::Owned<WGPUShaderModule> createShaderModule();
    wgpu::Owned<WGPUBindGroupLayout> createBindGroupLayout();
    wgpu::Owned<WGPUBindGroup> createBindGroup(WGPUBindGroupLayout layout,
                                               std::vector<wgpu::Owned<WGPUTextureView>>& views);
    wgpu::Owned<WGPURenderPipeline> createPipeline(WGPUShaderModule module, WGPUBindGroupLayout layout,
                                                   WGPUTextureFormat format);
    void executeRenderPass(WGPURenderPipeline pipeline, WGPUBindGroup bindGroup, Texture& target);
};

}  // namespace qv::gpu
