#pragma once
// `qv::gpu::PipelineCache`: compiled render pipelines kept across executions and frames.
//
// Contract: an entry holds the shader module, bind-group layout and render pipeline built for
// one configuration (shader text, entry points, the layout-relevant part of every binding,
// target format). Any thread may look up and store at once; the objects are shared by every
// frame that uses them (the device is made for use from several threads). An entry is only
// trusted once no uncaptured device error was reported between its build and a later lookup:
// a configuration whose build reports errors (a shader that does not compile) is built anew
// every time, so its errors are reported every time as well. `clear` releases every entry; the
// engine calls it before it releases the device. Entries beyond a small number are not kept.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "webgpu/owned.h"
#include "webgpu/webgpu_abi.h"

namespace qv::gpu {

struct PipelineKey {
    struct Binding {
        int kind = 0;
        uint32_t binding = 0;
        WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
        uint64_t size = 0;
        bool operator==(const Binding&) const = default;
    };
    std::string shaderSource;
    std::string vertexEntry;
    std::string fragmentEntry;
    std::vector<Binding> bindings;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    bool operator==(const PipelineKey&) const = default;
};

struct CompiledPipeline {
    wgpu::Owned<WGPUShaderModule> module;
    wgpu::Owned<WGPUBindGroupLayout> layout;
    wgpu::Owned<WGPURenderPipeline> pipeline;
};

class PipelineCache {
public:
    // The trusted entry for `key`, or null. `errorCount` is the device's uncaptured-error count
    // now; an entry built before errors were reported is dropped instead of returned.
    std::shared_ptr<const CompiledPipeline> find(const PipelineKey& key, uint64_t errorCount);
    // Keeps `compiled`, built for `key` when the error count was `errorCountBeforeBuild`.
    void store(PipelineKey key, std::shared_ptr<const CompiledPipeline> compiled,
               uint64_t errorCountBeforeBuild);
    void clear();
    // Entries kept now.
    std::size_t size();

private:
    struct Entry {
        PipelineKey key;
        std::shared_ptr<const CompiledPipeline> compiled;
        uint64_t errorCountBeforeBuild = 0;
    };
    static constexpr std::size_t kMaxEntries = 16;

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace qv::gpu
