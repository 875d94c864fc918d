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

}  // namespace qv::gpu::detail
