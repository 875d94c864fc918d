#include "engine.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "Logger.h"
#include "adapter_request.h"
#include "render_pipeline_builder.h"
#include "webgpu_library.h"

namespace qv::gpu {
namespace {

// "[<file>:<line>:<function>] ": the base name of the source file, the line and the function.
std::string sourcePosition(const char* file, int line, const char* function) {
    const char* slash = std::strrchr(file, '/');
    const char* base = slash != nullptr ? slash + 1 : file;
    return std::string("[") + base + ":" + std::to_string(line) + ":" + function + "] ";
}
#define QV_GPU_SOURCE_POSITION() sourcePosition(__FILE__, __LINE__, __func__)

// Every device the engine requests carries a generation number of its own (the device-lost
// callback's second user data); clean-up records the generation it releases. A loss with
// reason Destroyed of that device is the expected end of every run (clean-up, process exit),
// not a fault worth a critical line in every log file and every crash report's recent lines.
// The device handle cannot tell: by the time the callback runs it has already been cleared.
std::atomic<std::uintptr_t> g_deviceGeneration{0};
std::atomic<std::uintptr_t> g_releasedGeneration{0};

void onDeviceLost(WGPUDevice const* /*device*/, WGPUDeviceLostReason reason, WGPUStringView message,
                  void* engine, void* generation) {
    const bool releasedByEngine = reason == WGPUDeviceLostReason_Destroyed &&
                                  reinterpret_cast<std::uintptr_t>(generation) == g_releasedGeneration.load();
    logger::log(releasedByEngine ? logger::lvl::info : logger::lvl::critical)
        << "[Engine] Device lost: reason=" << static_cast<int>(reason)
        << " message=" << wgpu::toStringOrNull(message);
    static_cast<Engine*>(engine)->frameResources.clear();  // of no use on a lost device
}

void onUncapturedError(WGPUErrorType type, WGPUStringView message) {
    logger::log(logger::lvl::critical) << "[WGPU uncaptured] type=" << static_cast<int>(type)
                                       << " message=" << wgpu::toStringOrNull(message);
}

// Releases the GPU objects at exit before the driver libraries are torn down. Those are loaded
// during initialize(), after the singleton was constructed, so their own exit-time destructors
// would otherwise run first and leave the engine's destructor releasing a device into a
// half-destroyed driver. Registered after every successful start (a clean-up can unload the
// driver and a new start load it again), so it always runs before the destructors of
// libraries loaded up to then; running it again on a clean engine does nothing. It belongs to
// the module that holds the engine: a host that unloads that module runs it then.
void releaseEngineAtExit() {
    Engine::GetInstance().cleanupInternal();
}

}  // namespace

const char* backendName(WGPUBackendType backend) {
    switch (backend) {
        case WGPUBackendType_Null:
            return "Null";
        case WGPUBackendType_WebGPU:
            return "WebGPU";
        case WGPUBackendType_D3D11:
            return "Direct3D 11";
        case WGPUBackendType_D3D12:
            return "Direct3D 12";
        case WGPUBackendType_Metal:
            return "Metal";
        case WGPUBackendType_Vulkan:
            return "Vulkan";
        case WGPUBackendType_OpenGL:
            return "OpenGL";
        case WGPUBackendType_OpenGLES:
            return "OpenGL ES";
        default:
            return "Unknown";
    }
}

std::string adapterText(const std::string& name, WGPUBackendType backend) {
    return name + " [" + backendName(backend) + "]";
}

Engine& Engine::GetInstance() {
    static Engine engine;
    return engine;
}

Engine::~Engine() {
    cleanupInternal();  // noexcept destructor: an escaping exception ends the process
}

void Engine::initialize() {
    std::unique_lock lock(initMutex);
    if (initialized) {
        logger::log(logger::lvl::warn) << "[qv::gpu::Engine] Already initialized, skipping";
        return;
    }
    logger::log(logger::lvl::info) << "[qv::gpu::Engine] Initializing WebGPU compute engine...";

    try {
        // A library that cannot be loaded offers no adapter (on Windows it is loaded now).
        if (!detail::loadWebGpuLibrary()) {
            throw std::runtime_error("No GPU adapters found");
        }
        // An empty descriptor: every backend of the implementation is available.
        WGPUInstanceDescriptor instanceDesc{};
        instance = wgpuCreateInstance(&instanceDesc);
        if (instance == nullptr) {
            throw std::runtime_error("Failed to create WebGPU instance");
        }

        adapter = detail::requestEngineAdapter(instance, backendOverride);
        if (adapter == nullptr) {
            throw std::runtime_error("No GPU adapters found");
        }

        const wgpu::Adapter adapterApi(adapter, instance);
        wgpu::AdapterProperties properties;
        if (!adapterApi.getProperties(properties)) {
            properties = wgpu::AdapterProperties{};
        }
        // Dawn's Null backend renders nothing: it counts as no adapter at all.
        if (properties.backendType == WGPUBackendType_Null) {
            throw std::runtime_error("No GPU adapters found");
        }
        adapterName = adapterText(properties.name, properties.backendType);
        logger::log(logger::lvl::debug)
            << QV_GPU_SOURCE_POSITION() << "[qv::gpu::Engine] Using adapter: " << adapterName;

        adapterLimits.setDefault();
        const bool haveAdapterLimits = adapterApi.getLimits(adapterLimits);
        if (haveAdapterLimits) {
            logger::log(logger::lvl::info)
                << "[Engine] Adapter limits: maxTextureDimension2D=" << adapterLimits.maxTextureDimension2D
                << " maxBufferSize=" << adapterLimits.maxBufferSize;
        } else {
            adapterLimits.setDefault();  // a failed query leaves the limits undefined, as for the device
            logger::log(logger::lvl::warn) << "[Engine] Failed to query adapter limits";
        }

        WGPUDeviceDescriptor deviceDesc{};
        deviceDesc.nextInChain = nullptr;
        deviceDesc.label = wgpu::kEmptyString;
        deviceDesc.requiredFeatureCount = 0;
        deviceDesc.requiredFeatures = nullptr;
        deviceDesc.defaultQueue.label = wgpu::kEmptyString;
        deviceDesc.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
        deviceDesc.deviceLostCallbackInfo.callback = &onDeviceLost;
        deviceDesc.deviceLostCallbackInfo.userdata1 = this;
        deviceDesc.deviceLostCallbackInfo.userdata2 = reinterpret_cast<void*>(++g_deviceGeneration);
        wgpu::SupportedLimits requiredLimits;
        if (haveAdapterLimits) {
            requiredLimits = adapterLimits;
            requiredLimits.nextInChain = nullptr;
            deviceDesc.requiredLimits = &requiredLimits;
            logger::log(logger::lvl::info) << "[Engine] Requesting device with raised requiredLimits: "
                                           << "maxTextureDimension2D=" << requiredLimits.maxTextureDimension2D
                                           << " maxBufferSize=" << requiredLimits.maxBufferSize;
        }

        device = adapterApi.requestDevice(deviceDesc);
        if (device == nullptr && deviceDesc.requiredLimits != nullptr) {
            logger::log(logger::lvl::warn)
                << "[Engine] requestDevice failed with raised requiredLimits, retrying with defaults";
            deviceDesc.requiredLimits = nullptr;
            device = adapterApi.requestDevice(deviceDesc);
        }
        if (device == nullptr) {
            throw std::runtime_error("Failed to create device");
        }

        // Replaces (and so releases) any earlier holder.
        errorCallbackHolder = wgpu::Device(device).setUncapturedErrorCallback(
            [this](WGPUErrorType type, WGPUStringView message) {
                uncapturedErrorCount.fetch_add(1);
                onUncapturedError(type, message);
            });

        deviceLimits.setDefault();
        if (wgpu::Device(device).getLimits(deviceLimits)) {
            logger::log(logger::lvl::info)
                << "[Engine] Device limits: maxTextureDimension2D=" << deviceLimits.maxTextureDimension2D
                << " maxBufferSize=" << deviceLimits.maxBufferSize;
        } else {
            deviceLimits.setDefault();
            logger::log(logger::lvl::warn) << "[Engine] Failed to query device limits";
        }

        queue = wgpuDeviceGetQueue(device);
        if (queue == nullptr) {
            throw std::runtime_error("Failed to get device queue");
        }
    } catch (const std::exception& e) {
        logger::log(logger::lvl::critical) << "[qv::gpu::Engine] "
                                           << "Initialization failed: " << e.what();
        GpuObjects failedStart = takeGpuObjects();
        lock.unlock();
        releaseGpuObjects(std::move(failedStart));
        throw;
    }

    initialized = true;
    std::atexit(&releaseEngineAtExit);
    logger::log(logger::lvl::info) << "[qv::gpu::Engine] Initialization complete";
}

// Releasing the instance can unload the driver libraries, and an unload can finalise modules
// that nothing holds any more, this engine's own among them when its host had let go of it: the
// engine's destructor then runs inside this release. So the objects leave the engine under the
// lock and are released after it, and a release that re-enters finds nothing left to release.
void Engine::cleanupInternal() {
    GpuObjects objects;
    {
        std::lock_guard lock(initMutex);
        objects = takeGpuObjects();
    }
    releaseGpuObjects(std::move(objects));
}

Engine::GpuObjects Engine::takeGpuObjects() {
    GpuObjects objects;
    objects.wasInitialized = initialized.exchange(false);
    objects.queue = std::exchange(queue, nullptr);
    objects.device = std::exchange(device, nullptr);
    objects.errorCallbackHolder = std::move(errorCallbackHolder);
    objects.adapter = std::exchange(adapter, nullptr);
    objects.instance = std::exchange(instance, nullptr);
    if (objects.any()) {
        adapterLimits.setDefault();
        deviceLimits.setDefault();
        std::lock_guard lock(warningMutex);
        renderWarning.clear();
    }
    return objects;
}

void Engine::releaseGpuObjects(GpuObjects objects) {
    if (!objects.any()) {
        return;
    }
    pipelineCache.clear();  // its objects belong to the device
    frameResources.clear();
    if (objects.queue != nullptr) {
        wgpuQueueRelease(objects.queue);
    }
    if (objects.device != nullptr) {
        g_releasedGeneration = g_deviceGeneration.load();
        wgpuDeviceRelease(objects.device);
    }
    objects.errorCallbackHolder.reset();
    if (objects.adapter != nullptr) {
        wgpuAdapterRelease(objects.adapter);
    }
    if (objects.instance != nullptr) {
        wgpuInstanceRelease(objects.instance);
    }
    logger::log(logger::lvl::debug) << QV_GPU_SOURCE_POSITION() << "[qv::gpu::Engine] Cleanup complete";
}

void Engine::setRenderWarning(std::string text) {
    std::lock_guard lock(warningMutex);
    renderWarning = std::move(text);
}

void Engine::clearRenderWarning() {
    std::lock_guard lock(warningMutex);
    renderWarning.clear();
}

std::string Engine::getRenderWarning() {
    std::lock_guard lock(warningMutex);
    return renderWarning;
}

RenderPipelineBuilder Engine::createPipelineBuilder() {
    if (!initialized) {
        throw std::runtime_error("Engine must be initialized before creating pipeline");
    }
    return RenderPipelineBuilder(this);
}

}  // namespace qv::gpu
