// Standard start-up (also the macOS form): no surface, high performance, any backend,
// no forced fallback adapter.
#include "adapter_request.h"

#include "webgpu/wgpu.h"

namespace qv::gpu::detail {

WGPUAdapter requestEngineAdapter(WGPUInstance instance, std::string& /*backendOverride*/) {
    return wgpu::Instance(instance).requestAdapter(engineAdapterOptions(WGPUBackendType_Undefined));
}

}  // namespace qv::gpu::detail
