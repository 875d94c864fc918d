// Windows start-up: FRINGELUX_GPU_BACKEND may choose the backend the request asks for; the
// default asks for Direct3D 12 and, when none is found, asks once more for any backend.
// A backend named by the variable is never second-guessed: no retry when it gives nothing.
#include <cstdlib>
#include <string>

#include "Logger.h"
#include "adapter_request.h"
#include "webgpu/wgpu.h"

namespace qv::gpu::detail {
namespace {

WGPUAdapter requestFor(WGPUInstance instance, WGPUBackendType backend) {
    return wgpu::Instance(instance).requestAdapter(engineAdapterOptions(backend));
}

// The backend the variable asks for; every set value, recognised or not, is recorded.
WGPUBackendType chooseBackend(std::string& backendOverride) {
    const char* value = std::getenv("FRINGELUX_GPU_BACKEND");
    if (value == nullptr) {
        logger::log(logger::lvl::info) << "[Engine] Using D3D12 backend (Windows default)";
        return WGPUBackendType_D3D12;
    }
    backendOverride = value;
    const std::string choice = value;
    if (choice == "dx12" || choice == "d3d12") {
        logger::log(logger::lvl::info) << "[Engine] Forcing D3D12 backend via FRINGELUX_GPU_BACKEND env var";
        return WGPUBackendType_D3D12;
    }
    if (choice == "vulkan") {
        logger::log(logger::lvl::info) << "[Engine] Forcing Vulkan backend via FRINGELUX_GPU_BACKEND env var";
        return WGPUBackendType_Vulkan;
    }
    logger::log(logger::lvl::warn) << "[Engine] Unknown FRINGELUX_GPU_BACKEND value: " << choice;
    return WGPUBackendType_Undefined;
}

}  // namespace

WGPUAdapter requestEngineAdapter(WGPUInstance instance, std::string& backendOverride) {
    // Read anew on every start attempt, so a failed start can be retried with another value.
    backendOverride.clear();
    const WGPUBackendType backend = chooseBackend(backendOverride);
    WGPUAdapter adapter = requestFor(instance, backend);
    if (adapter == nullptr && backendOverride.empty()) {
        logger::log(logger::lvl::warn) << "[Engine] D3D12 adapter not available, falling back to auto-select";
        adapter = requestFor(instance, WGPUBackendType_Undefined);
    }
    return adapter;
}

}  // namespace qv::gpu::detail
