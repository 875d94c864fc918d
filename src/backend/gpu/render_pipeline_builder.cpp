/*
 * Collects a shader, its entry points and its bindings through chained calls, then draws one
 * render pass into a target texture. Both prepare and execute turn the collected state into a key
 * and ask the engine's pipeline cache for a match; on a miss they build the shader module,
 * bind-group layout and pipeline and store them. The bind group and its texture views are made
 * anew for each execute, because they name the actual resources. Device, queue, cache and error
 * count come from the engine, which must be initialised first.
 */
#include "render_pipeline_builder.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

#include "engine.h"
#include "webgpu/wgpu.h"

namespace qv::gpu {
namespace {

// Each binding is visible to both stages, so the builder need not know which of them reads it.
constexpr WGPUShaderStage kVisibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;

// The cache key, the bind-group layout and the view all take the dimension from here, so they
// agree with each other. WebGPU rejects a bind group whose view dimension differs from its layout.
WGPUTextureViewDimension viewDimensionOf(WGPUTexture texture) {
    switch (wgpuTextureGetDimension(texture)) {
        case WGPUTextureDimension_1D:
            return WGPUTextureViewDimension_1D;
        case WGPUTextureDimension_3D:
            return WGPUTextureViewDimension_3D;
        default:
            return WGPUTextureViewDimension_2D;
    }
}

// An empty binding-layout entry: every part undefined (the binding kinds "not used").
WGPUBindGroupLayoutEntry emptyLayoutEntry(uint32_t binding) {
    // WebGPU wants exactly one of the four binding kinds in use per entry; the caller fills in
    // that one and leaves the rest as set here.
    WGPUBindGroupLayoutEntry entry{};
    entry.nextInChain = nullptr;
    entry.binding = binding;
    entry.visibility = kVisibility;
    entry.bindingArraySize = 0;
    entry.buffer.type = WGPUBufferBindingType_BindingNotUsed;
    entry.sampler.type = WGPUSamplerBindingType_BindingNotUsed;
    entry.texture.sampleType = WGPUTextureSampleType_BindingNotUsed;
    entry.storageTexture.access = WGPUStorageTextureAccess_BindingNotUsed;
    return entry;
}

// A view of mip level 0 and array layer 0 of `texture`, all aspects.
wgpu::Owned<WGPUTextureView> createSingleLevelView(WGPUTexture texture, WGPUTextureFormat format,
                                                   WGPUTextureViewDimension dimension) {
    WGPUTextureViewDescriptor desc{};
    desc.label = wgpu::kEmptyString;
    desc.format = format;
    desc.dimension = dimension;
    desc.baseMipLevel = 0;
    // One level and one layer, because a colour attachment may not span more; the bound input
    // textures get the same restriction.
    desc.mipLevelCount = 1;
    desc.baseArrayLayer = 0;
    desc.arrayLayerCount = 1;
    desc.aspect = WGPUTextureAspect_All;
    // No usage of its own: the view takes over the usages of its texture.
    desc.usage = WGPUTextureUsage_None;
    return wgpu::Owned<WGPUTextureView>(wgpuTextureCreateView(texture, &desc));
}

}  // namespace

RenderPipelineBuilder::RenderPipelineBuilder(Engine* owner) : engine(owner) {}

// An empty source is not refused here but by prepare and execute, which throw before touching the
// device.
RenderPipelineBuilder& RenderPipelineBuilder::shader(std::string source) {
    shaderSource = std::move(source);
    return *this;
}

RenderPipelineBuilder& RenderPipelineBuilder::entryPoints(std::string vertex, std::string fragment) {
    vertexEntry = std::move(vertex);
    fragmentEntry = std::move(fragment);
    return *this;
}

RenderPipelineBuilder& RenderPipelineBuilder::append(BindingEntry entry) {
    // Textures, samplers and buffers share one counter, so the order of the bind calls must follow
    // the @binding numbers in the shader: a texture, a sampler and a buffer bound in turn get n, n
    // + 1 and n + 2. A number already in `entry` is overwritten.
    entry.binding = static_cast<uint32_t>(nextBinding++);
    bindings.push_back(entry);
    return *this;
}

RenderPipelineBuilder& RenderPipelineBuilder::bind(const Texture& texture) {
    BindingEntry entry;
    entry.kind = BindingEntry::kTexture;
    // Only the handle is recorded; the view on it is created when execute builds the bind group.
    entry.texture = texture.handle;
    return append(entry);
}

RenderPipelineBuilder& RenderPipelineBuilder::bind(const Sampler& sampler) {
    BindingEntry entry;
    entry.kind = BindingEntry::kSampler;
    entry.sampler = sampler.handle;
    return append(entry);
}

RenderPipelineBuilder& RenderPipelineBuilder::bindBuffer(WGPUBuffer buffer, uint64_t size) {
    BindingEntry entry;
    entry.kind = BindingEntry::kUniformBuffer;
    entry.buffer = buffer;
    // Serves twice: as the minimum size in the layout and as the range bound from offset 0. It is
    // part of the key too, so another size means another pipeline.
    entry.size = size;
    return append(entry);
}

// Takes in only what shapes the compiled objects, not the resource handles. Two frames that bind
// different 2D textures therefore share an entry, even when the textures differ in size or format,
// while a change of target format gives a new one.
PipelineKey RenderPipelineBuilder::pipelineKey(WGPUTextureFormat format) const {
    PipelineKey key;
    key.shaderSource = shaderSource;
    key.vertexEntry = vertexEntry;
    key.fragmentEntry = fragmentEntry;
    key.format = format;
    key.bindings.reserve(bindings.size());
    for (const BindingEntry& binding : bindings) {
        PipelineKey::Binding part;
        part.kind = binding.kind;
        part.binding = binding.binding;
        // The dimension is queried for textures only and the size copied for buffers only;
        // elsewhere the defaults stay, so that equal configurations compare equal.
        if (binding.kind == BindingEntry::kTexture) {
            part.viewDimension = viewDimensionOf(binding.texture);
        }
        if (binding.kind == BindingEntry::kUniformBuffer) {
            part.size = binding.size;
        }
        key.bindings.push_back(part);
    }
    return key;
}

// Does the compiling ahead of time, without drawing or making a bind group. A later execute
// profits only if its shader, entry points, bindings and target format give the same key.
void RenderPipelineBuilder::prepare(WGPUTextureFormat format) {
    if (shaderSource.empty()) {
        throw std::runtime_error("Shader not set - call shader() before execute()");
    }
    PipelineKey key = pipelineKey(format);
    if (engine->pipelineCache.find(key, engine->uncapturedErrorCount.load())) {
        return;
    }
    // Read before the build, so that errors reported during it show up as a difference. If the
    // count is 3 here and the shader reports one error, the entry is stored with 3, the next
    // lookup passes 4, and the entry is dropped.
    const uint64_t errorsBefore = engine->uncapturedErrorCount.load();
    auto fresh = std::make_shared<CompiledPipeline>();
    fresh->module = createShaderModule();
    fresh->layout = createBindGroupLayout();
    fresh->pipeline = createPipeline(fresh->module, fresh->layout, format);
    engine->pipelineCache.store(std::move(key), std::move(fresh), errorsBefore);
}

void RenderPipelineBuilder::execute(Texture& target) {
    if (shaderSource.empty()) {
        throw std::runtime_error("Shader not set - call shader() before execute()");
    }
    // A configuration built before is taken from the engine's cache; otherwise the objects are
    // built in the order below and kept for the frames after this one.
    PipelineKey key = pipelineKey(target.format);
    // Holding this pointer keeps the objects alive to the end of the call, even if another thread
    // drops the entry or clears the cache meanwhile.
    std::shared_ptr<const CompiledPipeline> compiled =
        engine->pipelineCache.find(key, engine->uncapturedErrorCount.load());
    // Owns the views that createBindGroup makes, until the pass has been submitted or an exception
    // leaves this function.
    std::vector<wgpu::Owned<WGPUTextureView>> views;
    wgpu::Owned<WGPUBindGroup> bindGroup;
    if (compiled) {
        bindGroup = createBindGroup(compiled->layout, views);
    } else {
        const uint64_t errorsBefore = engine->uncapturedErrorCount.load();
        // Owners release what was created so far when a later step throws.
        auto fresh = std::make_shared<CompiledPipeline>();
        fresh->module = createShaderModule();
        fresh->layout = createBindGroupLayout();
        // Needs only the layout, so it comes before the pipeline; a failure here throws before the
        // pipeline is compiled and before anything is stored.
        bindGroup = createBindGroup(fresh->layout, views);
        fresh->pipeline = createPipeline(fresh->module, fresh->layout, target.format);
        // The cache gets a shared copy. It may discard it, being full or having the key already,
        // and this run still draws with its own objects.
        engine->pipelineCache.store(std::move(key), fresh, errorsBefore);
        compiled = std::move(fresh);
    }
    executeRenderPass(compiled->pipeline, bindGroup, target);

    // The commands are submitted by now, and WebGPU keeps alive what submitted work uses, so the
    // handles can go.
    views.clear();
    bindGroup.reset();
}

wgpu::Owned<WGPUShaderModule> RenderPipelineBuilder::createShaderModule() {
    // The descriptor points to this struct and the struct views the text in `shaderSource`, so
    // both must stay in place until the create call returns.
    WGPUShaderSourceWGSL wgsl{};
    wgsl.chain.next = nullptr;
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    wgsl.code = wgpu::toStringView(shaderSource);

    WGPUShaderModuleDescriptor desc{};
    desc.nextInChain = &wgsl.chain;
    desc.label = wgpu::kEmptyString;
    wgpu::Owned<WGPUShaderModule> module(wgpuDeviceCreateShaderModule(engine->device, &desc));
    // Catches only a null handle. WGSL that does not compile normally still yields a module object
    // and is reported through the device's error callback, which is why the cache compares error
    // counts.
    if (!module) {
        throw std::runtime_error("Failed to create shader module");
    }
    return module;
}

wgpu::Owned<WGPUBindGroupLayout> RenderPipelineBuilder::createBindGroupLayout() {
    std::vector<WGPUBindGroupLayoutEntry> entries;
    entries.reserve(bindings.size());
    for (const BindingEntry& binding : bindings) {
        WGPUBindGroupLayoutEntry entry = emptyLayoutEntry(binding.binding);
        switch (binding.kind) {
            case BindingEntry::kTexture:
                // Float sampling goes with the Filtering sampler type below: bound textures need a
                // filterable format, such as RGBA16Float.
                entry.texture.sampleType = WGPUTextureSampleType_Float;
                entry.texture.viewDimension = viewDimensionOf(binding.texture);
                entry.texture.multisampled = 0;
                break;
            case BindingEntry::kSampler:
                entry.sampler.type = WGPUSamplerBindingType_Filtering;
                break;
            case BindingEntry::kUniformBuffer:
                entry.buffer.type = WGPUBufferBindingType_Uniform;
                entry.buffer.hasDynamicOffset = 0;
                // With a minimum stated, WebGPU can check the buffer size when the pipeline and
                // bind group are created instead of at each draw.
                entry.buffer.minBindingSize = binding.size;
                break;
        }
        entries.push_back(entry);
    }
    WGPUBindGroupLayoutDescriptor desc{};
    desc.label = wgpu::kEmptyString;
    desc.entryCount = entries.size();
    // A shader without bindings is allowed: it gets an empty layout, with a count of 0 and no
    // array.
    desc.entries = entries.empty() ? nullptr : entries.data();
    wgpu::Owned<WGPUBindGroupLayout> layout(wgpuDeviceCreateBindGroupLayout(engine->device, &desc));
    if (!layout) {
        throw std::runtime_error("Failed to create bind group layout");
    }
    return layout;
}

// Walks the same list as createBindGroupLayout, so the binding numbers and kinds match `layout`.
// The new views are handed to the caller through `views`.
wgpu::Owned<WGPUBindGroup> RenderPipelineBuilder::createBindGroup(
    WGPUBindGroupLayout layout, std::vector<wgpu::Owned<WGPUTextureView>>& views) {
    std::vector<WGPUBindGroupEntry> entries;
    entries.reserve(bindings.size());
    for (const BindingEntry& binding : bindings) {
        WGPUBindGroupEntry entry{};
        entry.binding = binding.binding;
        entry.size = WGPU_WHOLE_SIZE;
        switch (binding.kind) {
            case BindingEntry::kTexture: {
                views.push_back(createSingleLevelView(binding.texture, wgpuTextureGetFormat(binding.texture),
                                                      viewDimensionOf(binding.texture)));
                // The entry copies the handle and does not refer into the vector, so later growth
                // of `views` does no harm; ownership stays with `views`.
                entry.textureView = views.back();
                break;
            }
            case BindingEntry::kSampler:
                entry.sampler = binding.sampler;
                break;
            case BindingEntry::kUniformBuffer:
                entry.buffer = binding.buffer;
                entry.offset = 0;
                entry.size = binding.size;
                break;
        }
        entries.push_back(entry);
    }
    WGPUBindGroupDescriptor desc{};
    desc.label = wgpu::kEmptyString;
    desc.layout = layout;
    desc.entryCount = entries.size();
    desc.entries = entries.empty() ? nullptr : entries.data();
    wgpu::Owned<WGPUBindGroup> group(wgpuDeviceCreateBindGroup(engine->device, &desc));
    if (!group) {
        throw std::runtime_error("Failed to create bind group");
    }
    return group;
}

wgpu::Owned<WGPURenderPipeline> RenderPipelineBuilder::createPipeline(WGPUShaderModule module,
                                                                      WGPUBindGroupLayout layout,
                                                                      WGPUTextureFormat format) {
    WGPUPipelineLayoutDescriptor layoutDesc{};
    layoutDesc.label = wgpu::kEmptyString;
    // The single layout is group 0, the index executeRenderPass binds, so the shader's resources
    // must be declared in @group(0).
    layoutDesc.bindGroupLayoutCount = 1;
    layoutDesc.bindGroupLayouts = &layout;
    layoutDesc.immediateSize = 0;
    wgpu::Owned<WGPUPipelineLayout> pipelineLayout(
        wgpuDeviceCreatePipelineLayout(engine->device, &layoutDesc));
    if (!pipelineLayout) {
        throw std::runtime_error("Failed to create pipeline layout");
    }

    WGPUColorTargetState colorTarget{};
    // Must equal the format of the view drawn into; execute passes the target's format to both,
    // and the key includes it.
    colorTarget.format = format;
    colorTarget.blend = nullptr;  // blendMode 0: no blend state
    colorTarget.writeMask = WGPUColorWriteMask_All;

    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = wgpu::toStringView(fragmentEntry);
    fragment.constantCount = 0;
    fragment.constants = nullptr;
    fragment.targetCount = 1;
    fragment.targets = &colorTarget;

    WGPURenderPipelineDescriptor desc{};
    desc.label = wgpu::kEmptyString;
    desc.layout = pipelineLayout;
    desc.vertex.module = module;
    desc.vertex.entryPoint = wgpu::toStringView(vertexEntry);
    desc.vertex.constantCount = 0;
    desc.vertex.constants = nullptr;
    // No vertex buffers: the vertex shader has to work out its positions itself, typically from
    // the vertex index.
    desc.vertex.bufferCount = 0;
    desc.vertex.buffers = nullptr;
    desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    desc.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
    desc.primitive.frontFace = WGPUFrontFace_CCW;
    // Nothing is culled, so the winding of the shader's triangles does not matter.
    desc.primitive.cullMode = WGPUCullMode_None;
    desc.primitive.unclippedDepth = 0;
    desc.depthStencil = nullptr;
    // Single-sampled, so the target texture must be too.
    desc.multisample.count = 1;
    desc.multisample.mask = 0xFFFFFFFFU;
    desc.multisample.alphaToCoverageEnabled = 0;
    desc.fragment = &fragment;

    wgpu::Owned<WGPURenderPipeline> pipeline(wgpuDeviceCreateRenderPipeline(engine->device, &desc));
    pipelineLayout.reset();  // the pipeline keeps what it needs
    if (!pipeline) {
        throw std::runtime_error("Failed to create render pipeline");
    }
    return pipeline;
}

// Records one draw into the target and submits it. The pipeline and bind group are borrowed, and
// the caller keeps them alive during the call.
void RenderPipelineBuilder::executeRenderPass(WGPURenderPipeline pipeline, WGPUBindGroup bindGroup,
                                              Texture& target) {
    wgpu::Owned<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(engine->device, nullptr));
    if (!encoder) {
        throw std::runtime_error("Failed to create command encoder");
    }

    const wgpu::Owned<WGPUTextureView> view =
        createSingleLevelView(target.handle, target.format, WGPUTextureViewDimension_2D);

    WGPURenderPassColorAttachment attachment{};
    attachment.view = view;
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;  // required for a 2D target
    attachment.resolveTarget = nullptr;
    attachment.loadOp = loadOp;
    attachment.storeOp = WGPUStoreOp_Store;
    // Opaque black, used only when `loadOp` is a clear; with a load the earlier contents of the
    // target remain.
    attachment.clearValue = WGPUColor{0.0, 0.0, 0.0, 1.0};

    WGPURenderPassDescriptor passDesc{};
    passDesc.label = wgpu::kEmptyString;
    passDesc.colorAttachmentCount = 1;
    passDesc.colorAttachments = &attachment;
    passDesc.depthStencilAttachment = nullptr;
    passDesc.occlusionQuerySet = nullptr;
    passDesc.timestampWrites = nullptr;

    {
        // The scope releases the pass encoder before the command encoder is finished. The End call
        // inside it is needed as well: WebGPU refuses to finish an encoder with an open pass.
        wgpu::Owned<WGPURenderPassEncoder> pass(wgpuCommandEncoderBeginRenderPass(encoder, &passDesc));
        if (!pass) {
            throw std::runtime_error(
                "Failed to begin render pass");  // encoder and view released by their owners
        }
        wgpuRenderPassEncoderSetPipeline(pass, pipeline);
        wgpuRenderPassEncoderSetBindGroup(pass, 0, bindGroup, 0, nullptr);
        wgpuRenderPassEncoderDraw(pass, vertexCount, instanceCount, 0, 0);
        wgpuRenderPassEncoderEnd(pass);
    }

    wgpu::Owned<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder, nullptr));
    const std::array<WGPUCommandBuffer, 1> batch{commands.get()};
    // If finishing gave no command buffer, the count is 0 and the array null, so a null handle is
    // not submitted.
    wgpu::Queue(engine->queue, engine->instance).submit(commands ? 1 : 0, commands ? batch.data() : nullptr);
}

}  // namespace qv::gpu
