// Capture messages: events, exception events and person properties. Each is built and
// serialised on the calling thread, then queued as a capture request (its body; the sender
// adds the capture path and header).
#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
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

}  // namespace

nlohmann::json detail::exceptionFrameJson(const Stacktrace::Frame& frame) {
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

void Client::Impl::appendCaptureRequest(std::string_view body) {
    queue.appendCapture(body);
    if (senderWaiting) {
        // The sender set the flag under the lock and holds it until it waits, so once the lock
        // has been taken here the sender is waiting and hears the notification.
        { const std::lock_guard lock(queueMutex); }
        queueCondition.notify_one();
    }
}

bool Client::Impl::queueCaptureMessage(const nlohmann::json& message, const std::string& what) {
    return queueCaptureBody([&message] { return serializeMessage(message); }, what);
}

bool Client::Impl::queueCaptureBody(const std::function<std::string()>& serialize, const std::string& what) {
    const std::optional<std::string> body = serializedOrDropped(serialize, what);
    if (!body) {
        return false;
    }
    appendCaptureRequest(*body);
    return true;
}

std::optional<std::string> Client::Impl::serializedOrDropped(const std::function<std::string()>& serialize,
                                                             const std::string& what) {
    try {
        return serialize();
    } catch (const nlohmann::json::exception& e) {
        // A text that is not valid UTF-8: this message is dropped, later ones go on.
        diag::error("Dropped " + what + ": " + e.what());
        return std::nullopt;
    }
}

// The event message written straight from its parts: the same text as serialising the message
// `envelope(event, baseProperties() merged with the caller's members)`, members in the same
// key order, without building that value and its copies of every member first.
std::string Client::Impl::eventBody(const std::string& event, const nlohmann::json& properties) const {
    struct Member {
        std::string_view key;
        std::string_view value;
    };
    std::array<Member, 4> base{{{"$lib", config.appName},
                                {"$lib_version", config.appVersion},
                                {"$os", os},
                                {build::kLibraryVersionKey, build::kLibraryVersion}}};
    std::sort(base.begin(), base.end(), [](const Member& a, const Member& b) { return a.key < b.key; });

    std::string body;
    body.reserve(256 + (properties.is_object() ? 64 * properties.size() : 0));
    CompactJsonWriter out(body);
    out.raw("{\"api_key\":");
    out.text(config.apiKey);
    out.raw(",\"distinct_id\":");
    out.text(distinctId);
    out.raw(",\"event\":");
    out.text(event);
    out.raw(",\"properties\":{");

    // Both lists are in ascending key order; a caller member replaces a base one of its key.
    const nlohmann::json::object_t empty;
    const nlohmann::json::object_t& caller =
        properties.is_object() ? properties.get_ref<const nlohmann::json::object_t&>() : empty;
    auto next = base.begin();
    bool first = true;
    for (const auto& [key, value] : caller) {
        for (; next != base.end() && next->key < key; ++next) {
            out.key(next->key, first);
            out.text(next->value);
            first = false;
        }
        if (next != base.end() && next->key == key) {
            ++next;
        }
        out.key(key, first);
        out.value(value);
        first = false;
    }
    for (; next != base.end(); ++next) {
        out.key(next->key, first);
        out.text(next->value);
        first = false;
    }
    out.raw("}}");
    return body;
}

void Client::Impl::track(const std::string& event, const nlohmann::json& properties) {
    if (!enabled || !initialized) {
        return;
    }
    if (queueCaptureBody([&] { return eventBody(event, properties); }, "event")) {
        diag::info("Queued event: " + event);
    }
}

void Client::Impl::trackException(const std::string& type, const std::string& message,
                                  const std::string& component,
                                  const std::map<std::string, std::string>& properties) {
    if (!enabled || !initialized) {
        return;
    }
    const auto frames =
        Stacktrace::captureStructured(kExceptionFrames, kExceptionSkippedFrames, config.appName);

    nlohmann::json merged = baseProperties();
    if (!component.empty()) {
        merged["component"] = component;
    }
    for (const auto& [key, value] : properties) {
        merged[key] = value;
    }

    nlohmann::json frameList = nlohmann::json::array();
    for (const auto& frame : frames) {
        frameList.push_back(detail::exceptionFrameJson(frame));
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
