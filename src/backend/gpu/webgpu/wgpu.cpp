#include "webgpu/wgpu.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "webgpu/owned.h"

namespace wgpu {
namespace {

// Requests complete through a callback; this is what the callback leaves for the caller.
template <typename Handle, typename Status>
struct PendingRequest {
    // Publishes the other fields: they may be read only after this is seen as true, because the
    // callback may run on another thread.
    std::atomic<bool> done{false};
    Status status{};
    Handle handle = nullptr;
    std::string message;

    static void deliver(Status status, Handle handle, WGPUStringView message, void* userdata1, void*) {
        // The first userdata pointer is the waiting PendingRequest, which must still be alive when
        // the callback runs.
        auto* r = static_cast<PendingRequest*>(userdata1);
        r->status = status;
        r->handle = handle;
        // Copied into an owned string because the waiting caller reads it after this callback has
        // returned.
        r->message = toString(message);
        // Must remain the last write. The release store pairs with the acquire load in
        // requestSynchronously, so a caller that sees true also sees status, handle and message.
        r->done.store(true, std::memory_order_release);
    }
};

// Issues an adapter or device request through `issue(callbackInfo)` and waits for its answer,
// processing `events` while it is pending. Returns the delivered handle, or null after printing
// the failure message.
template <typename Handle, typename Status, typename CallbackInfo, typename Issue>
Handle requestSynchronously(WGPUInstance events, Status success, Issue issue) {
    using Request = PendingRequest<Handle, Status>;
    Request request;
    CallbackInfo info{};
    info.mode = WGPUCallbackMode_AllowSpontaneous;
    info.callback = &Request::deliver;
    info.userdata1 = &request;
    issue(info);
    // This implementation answers before returning; process events in case it ever does not.
    Instance(events).processEventsUntil(request.done);
    if (request.status != success || request.handle == nullptr) {
        if (request.handle != nullptr) {
            detail::releaseHandle(request.handle);
        }
        std::cout << "Could not get WebGPU adapter: " << request.message << std::endl;
        return nullptr;
    }
    return request.handle;
}

// Uncaptured errors of each device go to the function object registered for it. The table
// is never destroyed, so that devices released during static destruction still find it.
struct ErrorRoutes {
    std::mutex mutex;
    // Shared ownership lets the trampoline keep a function object alive while it runs, even if its
    // holder is destroyed meanwhile.
    std::unordered_map<WGPUDevice, std::shared_ptr<const ErrorCallback>> byDevice;
};

ErrorRoutes& errorRoutes() {
    // Initialisation of a local static is thread-safe, so the first use may come from any thread.
    static auto* routes = new ErrorRoutes();  // intentionally immortal (see above)
    return *routes;
}

void uncapturedErrorTrampoline(WGPUDevice const* device, WGPUErrorType type, WGPUStringView message, void*,
                               void*) {
    // Without a device there is no key to look up, so the error is dropped.
    if (device == nullptr) {
        return;
    }
    std::shared_ptr<const ErrorCallback> callback;
    {
        auto& routes = errorRoutes();
        std::lock_guard lock(routes.mutex);
        if (auto it = routes.byDevice.find(*device); it != routes.byDevice.end()) {
            // Copying the shared pointer under the lock keeps the function object valid for the
            // call below. A call already past this point can therefore still run shortly after the
            // holder has unregistered it.
            callback = it->second;
        }
    }
    // Called outside the lock: the function object may take its own locks (the logger's).
    if (callback && *callback) {
        (*callback)(type, message);
    }
}

void mapTrampoline(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1, void*) {
    // Takes back ownership of the object allocated in Buffer::mapAsync, so it is freed on every
    // way out. A second call with the same pointer would free it twice.
    std::unique_ptr<MapCallback> callback(static_cast<MapCallback*>(userdata1));
    // An empty function object is skipped, since calling it would throw std::bad_function_call.
    if (callback && *callback) {
        (*callback)(status, message);
    }
}

}  // namespace

std::string toString(WGPUStringView view) {
    // Has to come first: building a std::string from a null pointer is undefined, whatever the
    // length says.
    if (view.data == nullptr) {
        return {};
    }
    // WGPU_STRLEN marks null-terminated text. With data "abc", that length gives "abc" by scanning
    // to the terminator, while length 2 gives "ab".
    if (view.length == WGPU_STRLEN) {
        return std::string(view.data);
    }
    return std::string(view.data, view.length);
}

std::string toStringOrNull(WGPUStringView view) {
    // Only a null pointer counts as missing; a non-null view of length 0 still gives an empty
    // string.
    return view.data == nullptr ? std::string("<null>") : toString(view);
}

// ---- SupportedLimits ----
void SupportedLimits::setDefault() noexcept {
    constexpr uint32_t u32 = WGPU_LIMIT_U32_UNDEFINED;
    constexpr uint64_t u64 = WGPU_LIMIT_U64_UNDEFINED;
    WGPULimits& l = *this;
    // Gives every member a value first. A limit that the C structure has but the list below lacks
    // would keep this value instead of the undefined one, so a new limit must be added both here
    // and in isDefault.
    l = WGPULimits{};
    l.nextInChain = nullptr;
    l.maxTextureDimension1D = u32;
    l.maxTextureDimension2D = u32;
    l.maxTextureDimension3D = u32;
    l.maxTextureArrayLayers = u32;
    l.maxBindGroups = u32;
    l.maxBindGroupsPlusVertexBuffers = u32;
    l.maxBindingsPerBindGroup = u32;
    l.maxDynamicUniformBuffersPerPipelineLayout = u32;
    l.maxDynamicStorageBuffersPerPipelineLayout = u32;
    l.maxSampledTexturesPerShaderStage = u32;
    l.maxSamplersPerShaderStage = u32;
    l.maxStorageBuffersPerShaderStage = u32;
    l.maxStorageTexturesPerShaderStage = u32;
    l.maxUniformBuffersPerShaderStage = u32;
    // The 64-bit limits need the 64-bit marker. The 32-bit one would widen to 4294967295, which
    // reads as a real size rather than as undefined.
    l.maxUniformBufferBindingSize = u64;
    l.maxStorageBufferBindingSize = u64;
    l.minUniformBufferOffsetAlignment = u32;
    l.minStorageBufferOffsetAlignment = u32;
    l.maxVertexBuffers = u32;
    l.maxBufferSize = u64;
    l.maxVertexAttributes = u32;
    l.maxVertexBufferArrayStride = u32;
    l.maxInterStageShaderVariables = u32;
    l.maxColorAttachments = u32;
    l.maxColorAttachmentBytesPerSample = u32;
    l.maxComputeWorkgroupStorageSize = u32;
    l.maxComputeInvocationsPerWorkgroup = u32;
    l.maxComputeWorkgroupSizeX = u32;
    l.maxComputeWorkgroupSizeY = u32;
    l.maxComputeWorkgroupSizeZ = u32;
    l.maxComputeWorkgroupsPerDimension = u32;
    l.maxImmediateSize = u32;
}

bool SupportedLimits::isDefault() const noexcept {
    // Its constructor calls setDefault, so this is the reference record. The nextInChain pointer
    // is not compared, so a record with a chained structure can still count as default.
    SupportedLimits undefined;
    const WGPULimits& a = *this;
    const WGPULimits& b = undefined;
    // Compare field by field through the common layout; every member is an unsigned integer.
    return a.maxTextureDimension1D == b.maxTextureDimension1D &&
           a.maxTextureDimension2D == b.maxTextureDimension2D &&
           a.maxTextureDimension3D == b.maxTextureDimension3D &&
           a.maxTextureArrayLayers == b.maxTextureArrayLayers && a.maxBindGroups == b.maxBindGroups &&
           a.maxBindGroupsPlusVertexBuffers == b.maxBindGroupsPlusVertexBuffers &&
           a.maxBindingsPerBindGroup == b.maxBindingsPerBindGroup &&
           a.maxDynamicUniformBuffersPerPipelineLayout == b.maxDynamicUniformBuffersPerPipelineLayout &&
           a.maxDynamicStorageBuffersPerPipelineLayout == b.maxDynamicStorageBuffersPerPipelineLayout &&
           a.maxSampledTexturesPerShaderStage == b.maxSampledTexturesPerShaderStage &&
           a.maxSamplersPerShaderStage == b.maxSamplersPerShaderStage &&
           a.maxStorageBuffersPerShaderStage == b.maxStorageBuffersPerShaderStage &&
           a.maxStorageTexturesPerShaderStage == b.maxStorageTexturesPerShaderStage &&
           a.maxUniformBuffersPerShaderStage == b.maxUniformBuffersPerShaderStage &&
           a.maxUniformBufferBindingSize == b.maxUniformBufferBindingSize &&
           a.maxStorageBufferBindingSize == b.maxStorageBufferBindingSize &&
           a.minUniformBufferOffsetAlignment == b.minUniformBufferOffsetAlignment &&
           a.minStorageBufferOffsetAlignment == b.minStorageBufferOffsetAlignment &&
           a.maxVertexBuffers == b.maxVertexBuffers && a.maxBufferSize == b.maxBufferSize &&
           a.maxVertexAttributes == b.maxVertexAttributes &&
           a.maxVertexBufferArrayStride == b.maxVertexBufferArrayStride &&
           a.maxInterStageShaderVariables == b.maxInterStageShaderVariables &&
           a.maxColorAttachments == b.maxColorAttachments &&
           a.maxColorAttachmentBytesPerSample == b.maxColorAttachmentBytesPerSample &&
           a.maxComputeWorkgroupStorageSize == b.maxComputeWorkgroupStorageSize &&
           a.maxComputeInvocationsPerWorkgroup == b.maxComputeInvocationsPerWorkgroup &&
           a.maxComputeWorkgroupSizeX == b.maxComputeWorkgroupSizeX &&
           a.maxComputeWorkgroupSizeY == b.maxComputeWorkgroupSizeY &&
           a.maxComputeWorkgroupSizeZ == b.maxComputeWorkgroupSizeZ &&
           a.maxComputeWorkgroupsPerDimension == b.maxComputeWorkgroupsPerDimension &&
           a.maxImmediateSize == b.maxImmediateSize;
}

// ---- Instance ----
WGPUAdapter Instance::requestAdapter(const WGPURequestAdapterOptions& options) const {
    // The instance is both the target of the request and the source of the events processed while
    // waiting.
    return requestSynchronously<WGPUAdapter, WGPURequestAdapterStatus, WGPURequestAdapterCallbackInfo>(
        handle_, WGPURequestAdapterStatus_Success, [&](const WGPURequestAdapterCallbackInfo& info) {
            wgpuInstanceRequestAdapter(handle_, &options, info);
        });
}

void Instance::processEvents() const {
    wgpuInstanceProcessEvents(handle_);
}

void Instance::processEventsUntil(const std::atomic<bool>& done) const {
    // Most waits end within a few rounds (a read-back's copy was submitted just before), so the
    // first rounds only yield; a wait for a long pass then sleeps, at most about 1 ms between
    // rounds. Nothing is submitted: every submission, even an empty one, is work the driver
    // queues up and pays for in the next GPU operation.
    constexpr int kYieldRounds = 64;
    constexpr std::chrono::microseconds kLongestPause{1000};
    std::chrono::microseconds pause{8};
    for (int round = 0; !done.load(std::memory_order_acquire); ++round) {
        wgpuInstanceProcessEvents(handle_);
        if (done.load(std::memory_order_acquire)) {
            return;
        }
        if (round < kYieldRounds) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, kLongestPause);
        }
    }
}

// ---- Adapter ----
WGPUDevice Adapter::requestDevice(const WGPUDeviceDescriptor& descriptor) const {
    // A shallow copy, so the caller's descriptor stays unchanged while the feature list and error
    // callback are replaced. Its other pointers still refer to the caller's data.
    WGPUDeviceDescriptor desc = descriptor;

    // One device is shared by every rendering thread: ask for implicit synchronisation.
    std::vector<WGPUFeatureName> features(descriptor.requiredFeatures,
                                          descriptor.requiredFeatures + descriptor.requiredFeatureCount);
    constexpr WGPUFeatureName kSync = WGPUFeatureName_ImplicitDeviceSynchronization;
    // Asked for only when the adapter offers it, because requesting an unsupported feature makes
    // the device request fail. The search avoids listing it twice if the caller already did.
    if (hasFeature(kSync) && std::find(features.begin(), features.end(), kSync) == features.end()) {
        features.push_back(kSync);
    }
    desc.requiredFeatureCount = features.size();
    // Points into the local vector, so it is set after the last push_back, which may reallocate.
    // Two caller features plus the added one give a count of 3.
    desc.requiredFeatures = features.empty() ? nullptr : features.data();

    // Errors are routed per device to what setUncapturedErrorCallback registers later.
    desc.uncapturedErrorCallbackInfo = WGPUUncapturedErrorCallbackInfo{};
    // Replaces any callback the caller put in the descriptor. Errors raised before a holder is
    // registered find no route and are dropped.
    desc.uncapturedErrorCallbackInfo.callback = &uncapturedErrorTrampoline;

    // The request is answered before this returns, so the lambda may refer to desc and features on
    // this stack frame.
    return requestSynchronously<WGPUDevice, WGPURequestDeviceStatus, WGPURequestDeviceCallbackInfo>(
        events_, WGPURequestDeviceStatus_Success,
        [&](const WGPURequestDeviceCallbackInfo& info) { wgpuAdapterRequestDevice(handle_, &desc, info); });
}

bool Adapter::getLimits(SupportedLimits& limits) const {
    return wgpuAdapterGetLimits(handle_, &limits) == WGPUStatus_Success;
}

bool Adapter::getProperties(AdapterProperties& properties) const {
    WGPUAdapterInfo info{};
    // On failure the caller's properties are left as they were.
    if (wgpuAdapterGetInfo(handle_, &info) != WGPUStatus_Success) {
        return false;
    }
    properties.vendor = toString(info.vendor);
    properties.description = toString(info.description);
    properties.name = toString(info.device);
    if (properties.name.empty()) {
        properties.name = properties.description;
    }
    properties.backendType = info.backendType;
    properties.adapterType = info.adapterType;
    // Must follow the copies above, since the views in info point to memory that this call frees.
    wgpuAdapterInfoFreeMembers(info);
    return true;
}

bool Adapter::hasFeature(WGPUFeatureName feature) const {
    return wgpuAdapterHasFeature(handle_, feature) != 0;
}

// ---- Device ----
UncapturedErrorCallbackHolder::UncapturedErrorCallbackHolder(WGPUDevice device,
                                                             std::shared_ptr<const ErrorCallback> callback)
    : device_(device), callback_(std::move(callback)) {
    auto& routes = errorRoutes();
    std::lock_guard lock(routes.mutex);
    // Replaces an existing entry, so the latest registration for a device wins.
    routes.byDevice[device_] = callback_;
}

UncapturedErrorCallbackHolder::~UncapturedErrorCallbackHolder() {
    // With holders A and then B on one device, destroying A leaves B's entry in place, while
    // destroying B removes it and does not bring A's back. This also makes it correct to assign a
    // new holder over the old one, where the new one registers first.
    auto& routes = errorRoutes();
    std::lock_guard lock(routes.mutex);
    // Only our own registration: a later holder for the same device may have replaced it.
    if (auto it = routes.byDevice.find(device_); it != routes.byDevice.end() && it->second == callback_) {
        routes.byDevice.erase(it);
    }
}

std::unique_ptr<UncapturedErrorCallbackHolder> Device::setUncapturedErrorCallback(
    ErrorCallback callback) const {
    // Each call allocates its own shared object, so the pointer comparison in the destructor tells
    // two holders apart even when their functions are the same.
    return std::make_unique<UncapturedErrorCallbackHolder>(
        handle_, std::make_shared<const ErrorCallback>(std::move(callback)));
}

bool Device::getLimits(SupportedLimits& limits) const {
    return wgpuDeviceGetLimits(handle_, &limits) == WGPUStatus_Success;
}

// ---- Buffer ----
void Buffer::mapAsync(WGPUMapMode mode, size_t offset, size_t size, MapCallback callback) const {
    WGPUBufferMapCallbackInfo info{};
    info.mode = WGPUCallbackMode_AllowSpontaneous;
    info.callback = &mapTrampoline;
    // Owned by the trampoline from here on; the implementation calls it exactly once.
    info.userdata1 = new MapCallback(std::move(callback));
    wgpuBufferMapAsync(handle_, mode, offset, size, info);
}

// ---- Queue ----
namespace {
// One counter for all queues of the process. Relaxed ordering is enough because no other data is
// published through it.
std::atomic<uint64_t> g_submissions{0};
}  // namespace

uint64_t Queue::submissionCount() noexcept {
    return g_submissions.load(std::memory_order_relaxed);
}

void Queue::submit(size_t commandCount, const WGPUCommandBuffer* commands) const {
    // Counted before the call, and empty submissions count too.
    g_submissions.fetch_add(1, std::memory_order_relaxed);
    wgpuQueueSubmit(handle_, commandCount, commands);
    // Map callbacks of this implementation run only while the instance processes events.
    if (events_ != nullptr) {
        wgpuInstanceProcessEvents(events_);
    }
}

}  // namespace wgpu
