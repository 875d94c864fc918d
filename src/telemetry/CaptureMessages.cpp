// Capture messages: events, exception events and person properties. Each is built and
// serialised on the calling thread, then queued as a ready request.
#include <exception>
#include <utility>

#include "ClientImpl.h"
#include "Diagnostics.h"
#include "JsonText.h"
#include "PostHogBuildSettings.h"

namespace PostHog {
namespace {

constexpr std::size_t kExceptionValueBytes = 500;
constexpr int kExceptionFrames = 15;
constexpr int kExceptionSkippedFrames = 2;

nlohmann::json frameObject(const Stacktrace::Frame& frame) {
    nlohmann::json object = nlohmann::json::object();
    object["platform"] = "custom";
    object["lang"] = build::kLanguageTag;
    object["function"] = frame.function;
    if (!frame.filename.empty()) {
        object["filename"] = frame.filename;
    }
    if (frame.lineno > 0) {
        object["lineno"] = frame.lineno;
    }
    if (!frame.module.empty()) {
        object["module"] = frame.module;
    }
    object["in_app"] = frame.in_app;
    object["resolved"] = true;
    return object;
}

}  // namespace

nlohmann::json Client::Impl::baseProperties() const {
    nlohmann::json properties = nlohmann::json::object();
    properties["$lib"] = config.appName;
    properties["$lib_version"] = config.appVersion;
    properties["$os"] = os;
    properties[build::kLibraryVersionKey] = build::kLibraryVersion;
    return properties;
}

nlohmann::json Client::Impl::envelope(const std::string& event, nlohmann::json properties) const {
    nlohmann::json message = nlohmann::json::object();
    message["api_key"] = config.apiKey;
    message["event"] = event;
    message["distinct_id"] = distinctId;
    message["properties"] = std::move(properties);
    return message;
}

void Client::Impl::appendReadyRequest(QueuedItem item) {
    item.type = QueuedItem::kReadyRequest;
    {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(item));
    }
    queueCondition.notify_one();
}

bool Client::Impl::queueCaptureMessage(const nlohmann::json& message, const std::string& what) {
    QueuedItem item;
    try {
        item.body = serializeMessage(message);
    } catch (const nlohmann::json::exception& e) {
        // A text that is not valid UTF-8: this message is dropped, later ones go on.
        diag::error("Dropped " + what + ": " + e.what());
        return false;
    }
    item.url = config.host + build::kCapturePath;
    item.headers.emplace("Content-Type", "application/json");
    appendReadyRequest(std::move(item));
    return true;
}

void Client::Impl::track(const std::string& event, const nlohmann::json& properties) {
    if (!enabled || !initialized) {
        return;
    }
    nlohmann::json merged = baseProperties();
    if (properties.is_object()) {
        for (const auto& [key, value] : properties.items()) {
            merged[key] = value;
        }
    }
    if (queueCaptureMessage(envelope(event, std::move(merged)), "event")) {
        diag::info("Queued event: " + event);
    }
}

void Client::Impl::trackException(const std::string& type, const std::string& message,
                                  const std::string& component,
                                  const std::map<std::string, std::string>& properties) {
    if (!enabled || !initialized) {
        return;
    }
    const auto frames = Stacktrace::captureStructured(kExceptionFrames, kExceptionSkippedFrames, config.appName);

    nlohmann::json merged = baseProperties();
    if (!component.empty()) {
        merged["component"] = component;
    }
    for (const auto& [key, value] : properties) {
        merged[key] = value;
    }

    nlohmann::json frameList = nlohmann::json::array();
    for (const auto& frame : frames) {
        frameList.push_back(frameObject(frame));
    }
    nlohmann::json exception = nlohmann::json::object();
    exception["type"] = type;
    exception["value"] = truncateUtf8(message, kExceptionValueBytes);
    exception["mechanism"] = {{"handled", true}, {"synthetic", false}};
    exception["stacktrace"] = {{"type", "raw"}, {"frames", std::move(frameList)}};
    merged["$exception_list"] = nlohmann::json::array({std::move(exception)});

    if (queueCaptureMessage(envelope("$exception", std::move(merged)), "exception")) {
        diag::info("Queued exception: " + type);
    }
}

void Client::Impl::setPersonProperties(const std::map<std::string, std::string>& properties, bool setOnce) {
    if (!enabled || !initialized || properties.empty()) {
        return;
    }
    const std::string kind = setOnce ? "$set_once" : "$set";
    nlohmann::json merged = baseProperties();
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [key, value] : properties) {
        entries[key] = value;
    }
    merged[kind] = std::move(entries);
    if (queueCaptureMessage(envelope("$set", std::move(merged)), "person properties")) {
        diag::info("Queued person properties (" + kind + ")");
    }
}

}  // namespace PostHog
