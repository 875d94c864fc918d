#pragma once
// `qv::gpu::Engine`: the one GPU context of the process.
//
// Contract: `GetInstance()` returns the process-wide engine, created on first use and
// destroyed with the module that holds it: when a host unloads the module, or at process exit
// (before the driver libraries that the start loaded are torn down). Either releases every GPU
// object it holds. `initialize()` creates the WebGPU instance, adapter, device and queue; it
// is serialised by `initMutex`, returns normally when the engine is ready (or already was) and
// otherwise logs one critical line, cleans up and rethrows the std::runtime_error that failed
// it, leaving every handle null and `initialized` false so that it can be called again.
// `cleanupInternal()` is the one release path (destructor, process exit, failed start, any
// caller): it takes the GPU objects out of the engine under `initMutex` and releases them
// after unlocking it, so it may run at any time, again, concurrently or from within itself (a
// release can unload driver libraries, and with them finalise modules), and it never waits for
// a lock it holds. The handles, limits, `initialized` and `adapterName` change only inside
// `initialize` and `cleanupInternal`; renderers read them without a lock and share the device
// and queue freely (the device is created for use from several threads at once).
// `renderWarning` is only touched under `warningMutex`; lock order is `initMutex` before
// `warningMutex`. `pipelineCache` keeps the compiled pipelines of the render pass across
// frames and `frameResources` the frames' textures and host arrays by size and format; the
// release clears both before it releases the device, and a device loss releases the frame
// resources.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "frame_resources.h"
#include "pipeline_cache.h"
#include "webgpu/webgpu_abi.h"
#include "webgpu/wgpu.h"

namespace qv::gpu {

class RenderPipelineBuilder;

class Engine {
public:
    static Engine& GetInstance();

    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&&) = delete;
    Engine& operator=(Engine&&) = delete;

    void initialize();
    // Releases every GPU object and leaves the engine uninitialised; does nothing on a clean
    // engine. Takes `initMutex` itself, only to take the objects out: call it without holding it.
    void cleanupInternal();

    void setRenderWarning(std::string text);
    void clearRenderWarning();
    [[nodiscard]] std::string getRenderWarning();

    // A new builder on this engine; throws std::runtime_error when the engine is not initialised.
    [[nodiscard]] RenderPipelineBuilder createPipelineBuilder();

    WGPUInstance instance = nullptr;
    WGPUAdapter adapter = nullptr;
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    std::atomic<bool> initialized{false};  // set last in initialize: a reader that sees it sees the rest
    std::string adapterName;               // "<name> [<backend>]"
    std::string backendOverride;           // backend chosen from the environment (Windows start-up only)
    wgpu::SupportedLimits adapterLimits;
    wgpu::SupportedLimits deviceLimits;
    std::unique_ptr<wgpu::UncapturedErrorCallbackHolder> errorCallbackHolder;
    std::mutex warningMutex;
    std::string renderWarning;
    std::mutex initMutex;
    // Compiled pipelines shared by every frame; released with the device.
    PipelineCache pipelineCache;
    // Textures, staging buffers and host arrays of frames, kept by size and format.
    FrameResourcePool frameResources;
    // Uncaptured errors the device reported so far (the pipeline cache trusts only entries
    // built while none were reported).
    std::atomic<uint64_t> uncapturedErrorCount{0};

private:
    // The GPU objects of one start, taken out of the engine in one piece (release order:
    // queue, device, error-callback holder, adapter, instance).
    struct GpuObjects {
        WGPUQueue queue = nullptr;
        WGPUDevice device = nullptr;
        std::unique_ptr<wgpu::UncapturedErrorCallbackHolder> errorCallbackHolder;
        WGPUAdapter adapter = nullptr;
        WGPUInstance instance = nullptr;
        bool wasInitialized = false;
        [[nodiscard]] bool any() const {
            return wasInitialized || queue != nullptr || device != nullptr || adapter != nullptr ||
                   instance != nullptr;
        }
    };

    Engine() = default;
    // Empties the engine (handles, holder, limits, warning, `initialized`); `initMutex` held.
    GpuObjects takeGpuObjects();
    // Releases what `takeGpuObjects` took, with no engine lock held.
    void releaseGpuObjects(GpuObjects objects);
};

// The adapter text "<name> [<backend>]" for an adapter name and backend type.
std::string adapterText(const std::string& name, WGPUBackendType backend);
// The display name of a backend type ("Vulkan", "Metal", ...; "Unknown" for anything else).
const char* backendName(WGPUBackendType backend);

}  // namespace qv::gpu

#include "render_pipeline_builder.h"  // NOLINT(misc-header-include-cycle): complete type for createPipelineBuilder
