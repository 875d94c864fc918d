// The sender thread's loop, flush, shutdown and teardown of the client.
//
// The sender holds `queueMutex` only while it waits and while it takes items; it builds log
// requests and posts without any lock, so callers appending never wait for the network.
// Shutdown runs on the host's thread (at set-down or unload), so the drain has one deadline:
// a service that accepts connections and never answers must not freeze the host's quit.
#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "ClientImpl.h"
#include "Diagnostics.h"
#include "PostHogBuildSettings.h"

namespace PostHog {
namespace {

constexpr auto kFlushPollPeriod = std::chrono::milliseconds(50);

}  // namespace

Client::Impl::~Impl() {
    shutdown();
}

void Client::Impl::workerLoop() {
    // Items the drain's deadline cut off or left queued; reported once when the thread ends.
    std::size_t dropped = 0;

    // A batch that cannot be built (a text that is not valid UTF-8) is lost, and only it.
    const auto postLogBatch = [this, &dropped](const std::vector<LogRecord>& records) {
        QueuedItem request;
        try {
            LogRequest built = buildLogRequest(records);
            request.url = std::move(built.url);
            request.headers = std::move(built.headers);
            request.body = std::move(built.body);
        } catch (const std::exception& e) {
            diag::error(std::string("Dropped log batch: ") + e.what());
            return;
        }
        if (!sendAndComplete(request)) {
            dropped += records.size();
        }
    };
    const auto hasWorkOrStop = [this] { return !queue.empty() || stopRequested; };
    // Capture requests are queued as their body; they all go to the capture path.
    const std::string captureUrl = config.host + build::kCapturePath;

    while (!stopRequested) {
        std::unique_lock lock(queueMutex);
        senderWaiting = true;
        if (config.flushIntervalMs > 0) {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(config.flushIntervalMs);
            queueCondition.wait_until(lock, deadline, hasWorkOrStop);
        } else {
            queueCondition.wait(lock, hasWorkOrStop);  // a deadline of "now" would spin
        }
        senderWaiting = false;
        if (queue.empty()) {
            lock.unlock();
            continue;  // the loop condition ends the main phase on a stop
        }
        QueuedItem item = queue.takeFront(captureUrl);
        if (item.type == QueuedItem::kReadyRequest) {
            lock.unlock();
            if (!sendAndComplete(item)) {
                ++dropped;
            }
            continue;
        }
        // Consecutive log records directly behind the first one join its batch.
        std::vector<LogRecord> batch;
        batch.push_back(std::move(item.logRecord));
        // Compared as signed numbers: a batch size of 1 or less sends every record alone.
        while (!queue.empty() && queue.frontType() == QueuedItem::kLogRecord &&
               std::cmp_less(batch.size(), config.maxBatchSize)) {
            batch.push_back(queue.takeFront(captureUrl).logRecord);
        }
        lock.unlock();
        postLogBatch(batch);
    }

    // Drain: everything still queued goes out, log records one per request, until the
    // deadline; what is left then is dropped.
    for (;;) {
        std::unique_lock lock(queueMutex);
        if (queue.empty()) {
            break;
        }
        const auto left = drainTimeLeft();
        if (left && left->count() <= 0) {
            dropped += queue.size();
            const auto unsent = queue.takeCompletions();
            queue.clear();
            lock.unlock();
            for (const auto& completion : unsent) {
                completion(false);
            }
            break;
        }
        QueuedItem item = queue.takeFront(captureUrl);
        lock.unlock();
        if (item.type == QueuedItem::kReadyRequest) {
            if (!sendAndComplete(item)) {
                ++dropped;
            }
        } else {
            postLogBatch({item.logRecord});
        }
    }
    if (dropped > 0) {
        diag::error("Shutdown deadline passed: dropped " + std::to_string(dropped) + " unsent items");
    }
}

bool Client::Impl::sendAndComplete(QueuedItem& item) {
    const SendOutcome outcome = sendRequest(item);
    if (item.completion) {
        // Outside every lock: a completion may touch files.
        std::exchange(item.completion, nullptr)(outcome == SendOutcome::kDelivered);
    }
    return outcome != SendOutcome::kCutOff;
}

std::optional<std::chrono::milliseconds> Client::Impl::drainTimeLeft() const {
    const auto deadline = drainDeadline.load();
    if (deadline == kNoDeadline) {
        return std::nullopt;
    }
    const auto left =
        std::chrono::steady_clock::duration(deadline) - std::chrono::steady_clock::now().time_since_epoch();
    // Rounded up, so that "no time left" means the deadline has really passed.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(0));
}

void Client::Impl::flush(int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::size_t length = 0;
        {
            std::lock_guard lock(queueMutex);
            length = queue.size();
        }
        if (length == 0) {
            return;
        }
        if (std::chrono::steady_clock::now() >= start + std::chrono::milliseconds(timeoutMs)) {
            diag::error("Flush timeout");
            return;
        }
        std::this_thread::sleep_for(kFlushPollPeriod);
    }
}

void Client::Impl::shutdown() {
    if (!initialized) {
        return;
    }
    {
        // Set under the lock so a sender about to wait cannot miss it; the deadline first, so
        // that a sender that sees the stop sees its deadline too.
        std::lock_guard lock(queueMutex);
        const auto allowed = std::chrono::milliseconds(std::max(config.shutdownTimeoutMs, 0));
        drainDeadline = (std::chrono::steady_clock::now() + allowed).time_since_epoch().count();
        stopRequested = true;
    }
    queueCondition.notify_one();
    wakeTransfer();  // a transfer waiting for an answer looks at the deadline at once
    if (worker.joinable()) {
        worker.join();
    }
    initialized = false;
    diag::info("Shutdown complete");
}

}  // namespace PostHog
