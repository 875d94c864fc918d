// JSON forms of the log model (OpenTelemetry logs, JSON encoding).
#include <string>
#include <type_traits>

#include "LogModel.h"

namespace PostHog {

// Maps level 0 to 1, WARN (3) to 13 and FATAL (5) to 21.
int severityNumber(LogLevel level) {
    const auto value = static_cast<std::int32_t>(level);
    // The enum has a fixed underlying type, so a cast can give it any 32-bit value; those outside
    // the range get INFO's number, 4 * 2 + 1 = 9.
    if (value < 0 || value > 5) {
        return 9;
    }
    return 4 * value + 1;
}

const char* severityText(LogLevel level) {
    switch (level) {
        case LogLevel::TRACE: return "TRACE";
        case LogLevel::DEBUG: return "DEBUG";
        case LogLevel::INFO: return "INFO";
        case LogLevel::WARN: return "WARN";
        case LogLevel::ERROR: return "ERROR";
        case LogLevel::FATAL: return "FATAL";
    }
    // Reached only by values that match no enumerator; it pairs with the 9 that severityNumber
    // returns for them.
    return "INFO";
}

namespace {

// Picks the toJson overload by element type, which is how the nested levels of a request, and
// arrays inside values, recurse.
template <typename Item>
nlohmann::json arrayOf(const std::vector<Item>& items) {
    // Starts as an explicit array so that an empty list becomes [] and not null.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : items) {
        array.push_back(toJson(item));
    }
    return array;
}

}  // namespace

nlohmann::json toJson(const ExportLogsServiceRequest& request) {
    return nlohmann::json{{"resourceLogs", arrayOf(request.resourceLogs)}};
}

nlohmann::json toJson(const ResourceLogs& resource) {
    nlohmann::json object = nlohmann::json::object();
    // The resource member is left out when there are no attributes, while scopeLogs is written
    // even when empty.
    if (!resource.resourceAttributes.empty()) {
        object["resource"] = nlohmann::json{{"attributes", arrayOf(resource.resourceAttributes)}};
    }
    object["scopeLogs"] = arrayOf(resource.scopeLogs);
    return object;
}

nlohmann::json toJson(const ScopeLogs& scope) {
    nlohmann::json scopeObject = nlohmann::json::object();
    scopeObject["name"] = scope.name;
    if (!scope.version.empty()) {
        scopeObject["version"] = scope.version;
    }
    nlohmann::json object = nlohmann::json::object();
    object["scope"] = std::move(scopeObject);
    object["logRecords"] = arrayOf(scope.logRecords);
    return object;
}

nlohmann::json toJson(const LogRecord& record) {
    nlohmann::json object = nlohmann::json::object();
    if (record.timeUnixNano) {
        // Written as a decimal string: many JSON readers hold numbers as doubles, which are exact
        // only up to 2^53, and nanosecond timestamps exceed that.
        object["timeUnixNano"] = std::to_string(*record.timeUnixNano);
    }
    // The number follows the level even when the record carries its own severity text, so a custom
    // text does not change it.
    object["severityNumber"] = severityNumber(record.level);
    object["severityText"] = record.severityText ? *record.severityText : std::string(severityText(record.level));
    object["body"] = toJson(record.body);
    if (!record.attributes.empty()) {
        object["attributes"] = arrayOf(record.attributes);
    }
    if (record.traceId) {
        object["traceId"] = *record.traceId;
    }
    if (record.spanId) {
        object["spanId"] = *record.spanId;
    }
    if (record.traceFlags) {
        object["traceFlags"] = static_cast<unsigned>(*record.traceFlags);
    }
    return object;
}

nlohmann::json toJson(const KeyValue& keyValue) {
    nlohmann::json object = nlohmann::json::object();
    object["key"] = keyValue.key;
    // A key without a value keeps its entry, with {} as the value.
    object["value"] = keyValue.value ? toJson(*keyValue.value) : nlohmann::json::object();
    return object;
}

// Wraps the held value in an object whose single member names its kind, for example
// {"intValue":"42"} for the integer 42 and {"boolValue":true} for true.
nlohmann::json toJson(const AnyValue& value) {
    return std::visit(
        [](const auto& held) -> nlohmann::json {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::string>) {
                return nlohmann::json{{"stringValue", held}};
            } else if constexpr (std::is_same_v<Held, bool>) {
                return nlohmann::json{{"boolValue", held}};
            } else if constexpr (std::is_same_v<Held, std::int64_t>) {
                // A string for the same reason as the timestamp: the full 64-bit range survives.
                return nlohmann::json{{"intValue", std::to_string(held)}};
            } else if constexpr (std::is_same_v<Held, double>) {
                // A NaN or infinity is stored here as it is and becomes null when the JSON library
                // serialises it.
                return nlohmann::json{{"doubleValue", held}};
            } else if constexpr (std::is_same_v<Held, AnyValue::Array>) {
                return nlohmann::json{{"arrayValue", nlohmann::json{{"values", arrayOf(held)}}}};
            } else {
                // The remaining alternative is KvList. A new variant alternative would also land
                // here unless it gets its own branch above.
                return nlohmann::json{{"kvlistValue", nlohmann::json{{"values", arrayOf(held)}}}};
            }
        },
        value.value);
}

}  // namespace PostHog
