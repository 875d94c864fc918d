// The public client: every operation forwards to the implementation object.
#include <utility>

#include "ClientImpl.h"
#include "MachineID.h"
#include "ProcessExit.h"

namespace PostHog {

Client::Client(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Client::~Client() {
    if (detail::exitHasEndedOtherThreads()) {
        // The process is ending and the system has already stopped the sender wherever it
        // was. Stopping it now would wake a waiter that no longer exists: the condition
        // variable then keeps the wake-up pending and its destruction waits for it for ever
        // (and the queue's lock may still be held by the dead thread). What is queued cannot
        // be sent any more, so the implementation is left to the system, which reclaims it.
        static_cast<void>(impl_.release());
    }
}

bool Client::initialize() {
    return impl_->initialize();
}

bool Client::isEnabled() const {
    return impl_->enabled && impl_->initialized;
}

void Client::setEnabled(bool enabled) {
    impl_->enabled = enabled;
}

std::string Client::getDistinctId() const {
    return impl_->distinctId;
}

void Client::track(const std::string& event, const nlohmann::json& properties) {
    if (!impl_->initialized) {
        impl_->initialize();
    }
    impl_->track(event, properties);
}

void Client::trackException(const std::string& type, const std::string& message, const std::string& component,
                            const std::map<std::string, std::string>& properties) {
    if (!impl_->initialized) {
        impl_->initialize();
    }
    impl_->trackException(type, message, component, properties);
}

void Client::setPersonProperties(const std::map<std::string, std::string>& properties, bool setOnce) {
    if (!impl_->initialized) {
        impl_->initialize();
    }
    impl_->setPersonProperties(properties, setOnce);
}

void Client::flush(int timeoutMs) {
    impl_->flush(timeoutMs);
}

void Client::shutdown() {
    impl_->shutdown();
}

void Client::log(const LogRecord& record) {
    impl_->log(record);
}

void Client::logTrace(const std::string& message, const std::vector<KeyValue>& attributes) {
    log(LogRecord::withLevel(LogLevel::TRACE, message, attributes));
}
void Client::logDebug(const std::string& message, const std::vector<KeyValue>& attributes) {
    log(LogRecord::withLevel(LogLevel::DEBUG, message, attributes));
}
void Client::logInfo(const std::string& message, const std::vector<KeyValue>& attributes) {
    log(LogRecord::info(message, attributes));
}
void Client::logWarn(const std::string& message, const std::vector<KeyValue>& attributes) {
    log(LogRecord::withLevel(LogLevel::WARN, message, attributes));
}
void Client::logError(const std::string& message, const std::vector<KeyValue>& attributes) {
    log(LogRecord::withLevel(LogLevel::ERROR, message, attributes));
}
void Client::logFatal(const std::string& message, const std::vector<KeyValue>& attributes) {
    log(LogRecord::withLevel(LogLevel::FATAL, message, attributes));
}

LogRequest Client::buildLogRequest(const LogRecord& record) const {
    return impl_->buildLogRequest({record});
}

// The "+ 1" leaves out the capture function's own return address. These utilities must stay
// real frames (no inlining, no tail call) so the count is the same in every build; the
// barrier after the capture guarantees that.
[[gnu::noinline]] std::string Client::captureStacktrace(int maxFrames, int skip) {
    std::string text = Stacktrace::capture(maxFrames, skip + 1);
    asm volatile("" ::: "memory");
    return text;
}

[[gnu::noinline]] std::vector<StackFrame> Client::captureStacktraceStructured(int maxFrames, int skip) {
    const auto frames = Stacktrace::captureStructured(maxFrames, skip + 1, std::string());
    asm volatile("" ::: "memory");
    std::vector<StackFrame> result;
    result.reserve(frames.size());
    for (const auto& frame : frames) {
        result.push_back(
            StackFrame{frame.function, frame.filename, frame.module, frame.lineno, frame.in_app});
    }
    return result;
}

std::string Client::generateMachineId() {
    return MachineID::getHashedMacId();
}

std::string Client::generateMachineId(const std::string& path) {
    return MachineID::getHashedMacIdWithFallback(path);
}

}  // namespace PostHog
