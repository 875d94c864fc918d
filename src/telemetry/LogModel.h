#pragma once
// Structured log records for the analytics service's log-ingestion path, and their JSON
// forms (the OpenTelemetry logs export request in its JSON encoding).
//
// All types are plain values, copied and moved member by member. `toJson` builds a JSON
// value and never serialises; serialising with strict UTF-8 checking (see JsonText.h) is
// where a text that is not valid UTF-8 shows up, as the JSON library's exception.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace PostHog {

enum class LogLevel : std::int32_t { TRACE = 0, DEBUG = 1, INFO = 2, WARN = 3, ERROR = 4, FATAL = 5 };

// The OpenTelemetry severity number (4 * level + 1); levels outside TRACE..FATAL count as INFO.
int severityNumber(LogLevel level);
// "TRACE" .. "FATAL"; "INFO" for a level outside that range.
const char* severityText(LogLevel level);

struct AnyValue;

struct KeyValue {
    std::string key;
    std::shared_ptr<AnyValue> value;  // may be empty
};

// Exactly one value; the alternatives' order is part of the model (index = kind).
struct AnyValue {
    using Array = std::vector<AnyValue>;
    using KvList = std::vector<KeyValue>;
    std::variant<std::string, bool, std::int64_t, double, Array, KvList> value;
};

struct LogRecord {
    std::optional<std::uint64_t> timeUnixNano;
    LogLevel level = LogLevel::INFO;
    std::optional<std::string> severityText;
    AnyValue body;
    std::vector<KeyValue> attributes;
    std::optional<std::string> traceId;
    std::optional<std::string> spanId;
    std::optional<std::uint8_t> traceFlags;

    // Level INFO, the message as a string body, the attributes copied, no optional field set.
    static LogRecord info(const std::string& message, const std::vector<KeyValue>& attributes = {});
    static LogRecord withLevel(LogLevel level, const std::string& message,
                               const std::vector<KeyValue>& attributes = {});
};

struct ScopeLogs {
    std::string name;
    std::string version;
    std::vector<LogRecord> logRecords;
};

struct ResourceLogs {
    std::vector<KeyValue> resourceAttributes;
    std::vector<ScopeLogs> scopeLogs;
};

struct ExportLogsServiceRequest {
    std::vector<ResourceLogs> resourceLogs;
};

// A prepared HTTP POST.
struct LogRequest {
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
};

nlohmann::json toJson(const ExportLogsServiceRequest& request);
nlohmann::json toJson(const ResourceLogs& resource);
nlohmann::json toJson(const ScopeLogs& scope);
nlohmann::json toJson(const LogRecord& record);
nlohmann::json toJson(const KeyValue& keyValue);
nlohmann::json toJson(const AnyValue& value);

}  // namespace PostHog
