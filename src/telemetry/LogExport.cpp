// Log export: queueing records with the queue-full policy, and the log request of a batch.
#include <algorithm>
#include <utility>

#include "ClientImpl.h"
#include "Diagnostics.h"
#include "JsonText.h"
#include "PostHogBuildSettings.h"

namespace PostHog {

LogRecord LogRecord::info(const std::string& message, const std::vector<KeyValue>& attributes) {
    return withLevel(LogLevel::INFO, message, attributes);
}

LogRecord LogRecord::withLevel(LogLevel level, const std::string& message,
                               const std::vector<KeyValue>& attributes) {
    LogRecord record;
    record.level = level;
    record.body.value = message;
    record.attributes = attributes;
    return record;
}

void Client::Impl::log(const LogRecord& record) {
    if (!initialized && (!initialize() || !initialized)) {
        return;  // a client that was shut down has no sender any more
    }
    if (!enabled) {
        return;
    }
    QueuedItem item;
    item.type = QueuedItem::kLogRecord;
    item.logRecord = record;
    SendQueue::NodePtr node = SendQueue::makeItemNode(std::move(item));  // made before the lock
    std::size_t length = 0;
    {
        std::lock_guard lock(queueMutex);
        if (queue.size() >= config.maxQueueSize) {
            if (record.level == LogLevel::TRACE || record.level == LogLevel::DEBUG) {
                diag::error("Dropping low-severity log (queue full)");
                return;
            }
            // Make room by shedding the oldest log record; capture requests are never shed.
            if (!queue.eraseFirstOfType(QueuedItem::kLogRecord)) {
                diag::error("Dropping log (queue full)");
                return;
            }
        }
        queue.push(std::move(node));
        length = queue.size();
    }
    // Without a wake-up deadline (interval 0 or less) nothing else would pick the record up.
    if (length >= static_cast<std::size_t>(std::max(config.maxBatchSize, 0)) || config.flushIntervalMs <= 0) {
        queueCondition.notify_one();
    }
}

LogRequest Client::Impl::buildLogRequest(const std::vector<LogRecord>& records) const {
    const std::string serviceName =
        config.appName.empty() ? std::string(build::kLibraryName) : config.appName;
    const std::string serviceVersion =
        config.appVersion.empty() ? std::string(build::kLibraryVersion) : config.appVersion;
    const std::string base = config.host.empty() ? std::string(build::kDefaultHost) : config.host;

    ScopeLogs scope{serviceName, serviceVersion, records};
    ResourceLogs resource;
    resource.resourceAttributes.push_back(
        KeyValue{"service.name", std::make_shared<AnyValue>(AnyValue{serviceName})});
    resource.resourceAttributes.push_back(
        KeyValue{"service.version", std::make_shared<AnyValue>(AnyValue{serviceVersion})});
    resource.scopeLogs.push_back(std::move(scope));
    ExportLogsServiceRequest exportRequest;
    exportRequest.resourceLogs.push_back(std::move(resource));

    LogRequest request;
    request.url = base + build::kLogPath;
    request.headers.emplace("Content-Type", "application/json");
    request.headers.emplace("Authorization", "Bearer " + config.apiKey);
    request.body = serializeMessage(toJson(exportRequest));
    return request;
}

}  // namespace PostHog
