#pragma once
// The process's client for the PostHog analytics service.
//
// Capture calls (`track`, `trackException`, `setPersonProperties`) and the log operations
// build their message on the calling thread, hand it to the client's queue and return at
// once; one background sender thread per client posts the queued requests. Callers never
// wait for the network. The first capture or log call starts the client when `initialize`
// has not run yet; start-up itself is not synchronised and must not overlap another call
// that can start the client (the analytics facade serialises this).
//
// The client's own diagnostics are single "[PostHog] " lines on standard output (progress)
// or standard error (failures); nothing goes to the log file and nothing prints the API key.
// A message holding a text that is not valid UTF-8 is not sent; the process and the sender
// go on.
//
// `shutdown` and the destructor drain the queue within one deadline and join the sender;
// neither may run on two threads at once nor on the sender thread. A destructor that runs
// after the system has ended the other threads (a module detached by Windows' ExitProcess,
// when no set-down or unload came before) waits for nothing: the unsent items are dropped.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LogModel.h"
#include "PostHogBuildSettings.h"
#include "Stacktrace.h"

namespace PostHog {

struct Config {
    std::string apiKey;
    std::string appName;                     // empty at start-up: the client library name
    std::string appVersion;                  // empty at start-up: the client library version
    std::string host = build::kDefaultHost;  // base URL, no trailing slash; empty at start-up: the default
    std::string distinctId;                  // when set, used instead of the machine identifier
    std::int32_t flushIntervalMs = 30000;    // 0 or less: the sender waits for work without a deadline
    // The longest `shutdown` (and the destructor) waits for the queue to drain, in-flight
    // transfer included; what is still unsent then is dropped. 0 or less: nothing is waited for.
    std::int32_t shutdownTimeoutMs = 3000;
    std::int32_t maxBatchSize = 10;
    std::uint64_t maxQueueSize = 1000;
    bool enabled = true;

    // The defaults, overridden by POSTHOG_API_KEY, POSTHOG_HOST, POSTHOG_APP_NAME and
    // POSTHOG_APP_VERSION where set and not empty.
    static Config fromEnv();
};

class Client {
public:
    explicit Client(Config config);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Start-up: reporting switch, distinct id, platform text, sender thread. Always true.
    bool initialize();
    bool isEnabled() const;
    void setEnabled(bool enabled);
    std::string getDistinctId() const;

    void track(const std::string& event, const nlohmann::json& properties = nlohmann::json::object());
    void trackException(const std::string& type, const std::string& message,
                        const std::string& component = {},
                        const std::map<std::string, std::string>& properties = {});
    void setPersonProperties(const std::map<std::string, std::string>& properties, bool setOnce = false);

    // Waits (polling every 50 ms) until the queue is empty or the time-out has passed.
    void flush(int timeoutMs);
    // Stops the sender after it has posted everything queued, and joins it. Returns within
    // `Config::shutdownTimeoutMs` even when the service never answers: what is left unsent by
    // then is dropped, with one "[PostHog] " line on standard error that counts it.
    void shutdown();

    // Crash handling (installs process-wide handlers once; reports a previous run's crash).
    void installCrashHandler(const std::string& folder = {});
    void setCrashMetadata(const std::map<std::string, std::string>& properties);
    void setLogFile(const std::string& path, int maxLines);
    static std::string getDefaultCrashDir(const std::string& appName);

    // Log export.
    void log(const LogRecord& record);
    void logTrace(const std::string& message, const std::vector<KeyValue>& attributes = {});
    void logDebug(const std::string& message, const std::vector<KeyValue>& attributes = {});
    void logInfo(const std::string& message, const std::vector<KeyValue>& attributes = {});
    void logWarn(const std::string& message, const std::vector<KeyValue>& attributes = {});
    void logError(const std::string& message, const std::vector<KeyValue>& attributes = {});
    void logFatal(const std::string& message, const std::vector<KeyValue>& attributes = {});
    // The request for one record; needs no started client. Throws the JSON library's
    // exception when a text is not valid UTF-8.
    LogRequest buildLogRequest(const LogRecord& record) const;

    // Stack capture utilities: Stacktrace::capture / captureStructured (empty hint) with one
    // more address skipped, so skip 0 starts at this utility's own frame.
    static std::string captureStacktrace(int maxFrames = 32, int skip = 0);
    static std::vector<StackFrame> captureStacktraceStructured(int maxFrames = 32, int skip = 0);

    // Machine identifier utilities.
    static std::string generateMachineId();
    static std::string generateMachineId(const std::string& path);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace PostHog
