#pragma once
// The client's implementation object: configuration, identity, reporting flags, the queue of
// outgoing items and the sender thread. Internal to the telemetry library (the crash-report
// code of the client is written against it too).
//
// Invariants:
// - `config`, `distinctId` and `os` are written only during start-up and read without a lock
//   afterwards.
// - `queueMutex` guards `queue` and nothing else. It is held only to append a log record, to
//   take items and to read the length; never while a message is built or a transfer runs.
//   Capture calls append without it (see SendQueue.h).
// - A capture request (type 0) is followed by one notification when the sender waits for work
//   (`senderWaiting`, set under the lock for the length of the sender's wait; the notifying
//   caller takes the lock once first, so the sender cannot miss it); a log record (type 1)
//   notifies only when the queue holds at least `maxBatchSize` items.
// - The sender waits without a deadline when `flushIntervalMs` is 0 or less; log records then
//   notify it at once.
// - `shutdown` gives the drain one deadline (`shutdownTimeoutMs`): a transfer still running
//   then is abandoned, the rest of the queue dropped and counted in one line.
// - Members are declared in the order that makes destruction (reverse order) stop the thread
//   object first and the configuration last.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "CrashClaim.h"
#include "PostHogClient.h"
#include "QueuedItem.h"
#include "SendQueue.h"

namespace PostHog {

namespace CrashHandler {
struct Report;
}

struct Client::Impl {
    using QueuedItem = PostHog::QueuedItem;

    explicit Impl(Config configuration);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Config config;
    std::string distinctId;
    std::string os;
    std::atomic<bool> enabled{true};
    std::atomic<bool> initialized{false};
    std::atomic<bool> stopRequested{false};
    SendQueue queue;
    std::mutex queueMutex;
    std::condition_variable queueCondition;
    std::atomic<bool> senderWaiting{false};  // the sender waits on `queueCondition`
    // The drain's deadline in steady-clock ticks, set by `shutdown` before `stopRequested`.
    std::atomic<std::chrono::steady_clock::rep> drainDeadline{kNoDeadline};
    // The libcurl multi handle of the transfer in progress (null between transfers), so that
    // `shutdown` can wake a transfer that waits for an answer. Guarded by `transferMutex`.
    std::mutex transferMutex;
    void* activeTransfer = nullptr;
    std::thread worker;

    // Start-up and capture messages.
    bool initialize();
    void track(const std::string& event, const nlohmann::json& properties);
    void trackException(const std::string& type, const std::string& message, const std::string& component,
                        const std::map<std::string, std::string>& properties);
    void setPersonProperties(const std::map<std::string, std::string>& properties, bool setOnce);
    bool checkOptOutFile() const;
    void detectPlatform();  // platform file

    // Queue and sender.
    static constexpr std::chrono::steady_clock::rep kNoDeadline = std::chrono::steady_clock::rep{-1};
    void flush(int timeoutMs);
    void shutdown();
    void workerLoop();
    // What became of one ready request: answered with a success status (2xx), failed (a
    // failed transfer is reported; another status is not), or cut off by the drain's deadline
    // (it counts as dropped, and nothing is printed for it).
    enum class SendOutcome { kDelivered, kFailed, kCutOff };
    SendOutcome sendRequest(const QueuedItem& item);
    // Posts one ready request and calls its completion; false when it was cut off.
    bool sendAndComplete(QueuedItem& item);
    // Time left until the drain's deadline, when one is set (never negative).
    std::optional<std::chrono::milliseconds> drainTimeLeft() const;
    // Wakes the transfer in progress, if any (HttpPost.cpp).
    void wakeTransfer();

    // Log export.
    void log(const LogRecord& record);
    LogRequest buildLogRequest(const std::vector<LogRecord>& records) const;

    // Crash reports of earlier runs: the crash events earlier starts kept because no send of
    // them succeeded, then the report a crashed run left (claimed with its side files) and
    // reports claimed by starts that ended before they were done with them.
    void resendKeptEvents();
    void collectPendingReports();
    void collectClaimedReport(const CrashHandler::ClaimedReport& claimed);
    // `cut`: the report file held more than was read.
    void trackCrashReport(const CrashHandler::Report& report, const CrashHandler::ClaimedReport& claimed,
                          bool cut);
    // Queues a crash event whose completion settles the kept copy (when there is one).
    void queueCrashEvent(std::string body, std::optional<CrashHandler::KeptEvent> kept);
    std::string generateCrashDescription(const CrashHandler::Report& report) const;

    // Shared by every capture message (events, exceptions, person properties, crash events).
    // "$lib", "$lib_version", "$os" and the client library's version key.
    nlohmann::json baseProperties() const;
    // The top level: "api_key", "distinct_id", "event" and "properties".
    nlohmann::json envelope(const std::string& event, nlohmann::json properties) const;
    // Serialises `message` and queues it as a ready request for the capture path. False (and
    // one "[PostHog] " line on standard error naming `what`) when a text is not valid UTF-8.
    bool queueCaptureMessage(const nlohmann::json& message, const std::string& what);
    // The same with the body made by `serialize`, which throws like the serialisation does.
    bool queueCaptureBody(const std::function<std::string()>& serialize, const std::string& what);
    // The body `serialize` makes; nothing when it throws (the message, `what`, is dropped with a
    // line on standard error).
    static std::optional<std::string> serializedOrDropped(const std::function<std::string()>& serialize,
                                                          const std::string& what);
    // The serialised event message for `track` (the envelope of the base properties merged
    // with the caller's object members), written without building the message value.
    std::string eventBody(const std::string& event, const nlohmann::json& properties) const;
    // Appends a capture request with this body and notifies the sender when it waits.
    void appendCaptureRequest(std::string_view body);
};

namespace detail {

// The frame object of an exception event for one captured frame: empty texts and line
// numbers of 0 or less leave their keys out.
nlohmann::json exceptionFrameJson(const Stacktrace::Frame& frame);

}  // namespace detail

}  // namespace PostHog
