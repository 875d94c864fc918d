// Standard start-up (also the macOS form): no surface, high performance, any backend,
// no forced fallback adapter.
#include "adapter_request.h"

#include "webgpu/wgpu.h"

namespace qv::gpu::detail {

WGPUAdapter requestEngineAdapter(WGPUInstance instance, std::string& /*backendOverride*/) {
    WGPURequestAdapterOptions options{};
    options.nextInChain = nullptr;
    options.featureLevel = WGPUFeatureLevel_Core;
    options.powerPreference = WGPUPowerPreference_HighPerformance;
    options.forceFallbackAdapter = 0;
    options.backendType = WGPUBackendType_Undefined;
    options.compatibleSurface = nullptr;
    return wgpu::Instance(instance).requestAdapter(options);
}

}  // namespace qv::gpu::detail
