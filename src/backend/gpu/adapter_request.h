#pragma once
// The engine's adapter request, the one step of start-up that differs between platforms.
//
// Contract: returns the adapter the platform's start-up chooses on `instance`, or null when
// there is none. A platform that picks its backend from the environment records that choice
// in `backendOverride`; the standard form leaves it alone. Prints nothing but what the
// synchronous wrapper request prints on failure.
#include <string>

#include "webgpu/webgpu_abi.h"

namespace qv::gpu::detail {

WGPUAdapter requestEngineAdapter(WGPUInstance instance, std::string& backendOverride);

// The engine's request options on every platform: no surface, high performance, Core
// features, no forced fallback adapter; only the backend differs.
inline WGPURequestAdapterOptions engineAdapterOptions(WGPUBackendType backend) {
    WGPURequestAdapterOptions options{};
    options.nextInChain = nullptr;
    options.featureLevel = WGPUFeatureLevel_Core;
    options.powerPreference = WGPUPowerPreference_HighPerformance;
    options.forceFallbackAdapter = 0;
    options.backendType = backend;
    options.compatibleSurface = nullptr;
    return options;
}

}  // namespace qv::gpu::detail
