#pragma once
// The `wgpu` layer: the few conveniences the GPU engine needs on top of the C interface.
//
// Contract:
// - `SupportedLimits` is the limits record; `setDefault()` marks every limit undefined
//   (all bits set). Limit getters fill it and report success.
// - `Instance::requestAdapter` and `Adapter::requestDevice` are synchronous: they return the
//   delivered handle, or null after printing "Could not get WebGPU adapter: <message>" on
//   standard output. The device request adds the feature ImplicitDeviceSynchronization when
//   the adapter has it, so that one device can be used from several threads at once, and
//   installs the uncaptured-error trampoline of `Device::setUncapturedErrorCallback`.
// - `Device::setUncapturedErrorCallback` stores a function object for that device and returns
//   its holder; errors are forwarded to it while the holder lives and dropped otherwise.
// - `Buffer::mapAsync` takes a function object, called exactly once with the map status.
// - `Queue::submit` submits and then runs the instance's pending events, so that map callbacks
//   run during every submission, also an empty one.
// - `Instance::processEventsUntil` runs the instance's events until a flag is set, without
//   submitting anything: first with yields between rounds, then with sleeps growing to about a
//   millisecond, so that a long wait leaves the processor to others.
// Callbacks may run on any thread that submits or processes events.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "webgpu/webgpu_abi.h"

namespace wgpu {

// ---- Texts ----
inline WGPUStringView toStringView(std::string_view text) {
    return WGPUStringView{text.data(), text.size()};
}
inline constexpr WGPUStringView kEmptyString{nullptr, WGPU_STRLEN};

// The text of a string view; empty for a null view.
std::string toString(WGPUStringView view);
// Like toString, but "<null>" when the view carries no text at all.
std::string toStringOrNull(WGPUStringView view);

// ---- Limits ----
struct SupportedLimits : WGPULimits {
    SupportedLimits() noexcept : WGPULimits{} { setDefault(); }
    // Every limit field to its undefined value (all bits set); no chained struct.
    void setDefault() noexcept;
    // True when every limit field holds its undefined value.
    [[nodiscard]] bool isDefault() const noexcept;
};

// ---- Adapter properties (adapter info in this interface version) ----
struct AdapterProperties {
    std::string name;  // the device name, or the description when the device name is empty
    std::string vendor;
    std::string description;
    WGPUBackendType backendType = WGPUBackendType_Undefined;
    WGPUAdapterType adapterType = WGPUAdapterType_Unknown;
};

// ---- Non-owning views with the wrapper operations ----
class Instance {
public:
    explicit Instance(WGPUInstance handle) noexcept : handle_(handle) {}
    [[nodiscard]] WGPUAdapter requestAdapter(const WGPURequestAdapterOptions& options) const;
    void processEvents() const;
    // Returns once `done` is set (tested before every round of events).
    void processEventsUntil(const std::atomic<bool>& done) const;

private:
    WGPUInstance handle_;
};

class Adapter {
public:
    // `events` is the instance whose events are processed while a request is pending.
    Adapter(WGPUAdapter handle, WGPUInstance events) noexcept : handle_(handle), events_(events) {}
    [[nodiscard]] WGPUDevice requestDevice(const WGPUDeviceDescriptor& descriptor) const;
    [[nodiscard]] bool getLimits(SupportedLimits& limits) const;
    [[nodiscard]] bool getProperties(AdapterProperties& properties) const;
    [[nodiscard]] bool hasFeature(WGPUFeatureName feature) const;

private:
    WGPUAdapter handle_;
    WGPUInstance events_;
};

using ErrorCallback = std::function<void(WGPUErrorType type, WGPUStringView message)>;

// Keeps a device's uncaptured-error function object registered; unregisters it when destroyed.
class UncapturedErrorCallbackHolder {
public:
    UncapturedErrorCallbackHolder(WGPUDevice device, std::shared_ptr<const ErrorCallback> callback);
    ~UncapturedErrorCallbackHolder();
    UncapturedErrorCallbackHolder(const UncapturedErrorCallbackHolder&) = delete;
    UncapturedErrorCallbackHolder& operator=(const UncapturedErrorCallbackHolder&) = delete;
    UncapturedErrorCallbackHolder(UncapturedErrorCallbackHolder&&) = delete;
    UncapturedErrorCallbackHolder& operator=(UncapturedErrorCallbackHolder&&) = delete;

private:
    WGPUDevice device_;
    std::shared_ptr<const ErrorCallback> callback_;
};

class Device {
public:
    explicit Device(WGPUDevice handle) noexcept : handle_(handle) {}
    [[nodiscard]] std::unique_ptr<UncapturedErrorCallbackHolder> setUncapturedErrorCallback(
        ErrorCallback callback) const;
    [[nodiscard]] bool getLimits(SupportedLimits& limits) const;

private:
    WGPUDevice handle_;
};

using MapCallback = std::function<void(WGPUMapAsyncStatus status, WGPUStringView message)>;

class Buffer {
public:
    explicit Buffer(WGPUBuffer handle) noexcept : handle_(handle) {}
    void mapAsync(WGPUMapMode mode, size_t offset, size_t size, MapCallback callback) const;

private:
    WGPUBuffer handle_;
};

class Queue {
public:
    Queue(WGPUQueue handle, WGPUInstance events) noexcept : handle_(handle), events_(events) {}
    void submit(size_t commandCount, const WGPUCommandBuffer* commands) const;
    // How many submissions this process has made through `submit` (for diagnostics and tests).
    static uint64_t submissionCount() noexcept;

private:
    WGPUQueue handle_;
    WGPUInstance events_;
};

}  // namespace wgpu
