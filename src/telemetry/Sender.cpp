// The sender thread's loop, flush, shutdown and teardown of the client.
//
// The sender holds `queueMutex` only while it waits and while it takes items; it builds log
// requests and posts without any lock, so callers appending never wait for the network.
#include <chrono>
#include <exception>
#include <utility>

#include "ClientImpl.h"
#include "Diagnostics.h"

namespace PostHog {
namespace {

constexpr auto kFlushPollPeriod = std::chrono::milliseconds(50);

}  // namespace

Client::Impl::~Impl() {
    shutdown();
}

void Client::Impl::workerLoop() {
    // A batch that cannot be built (a text that is not valid UTF-8) is lost, and only it.
    const auto postLogBatch = [this](const std::vector<LogRecord>& records) {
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
        sendRequest(request);
    };

    while (!stopRequested) {
        std::unique_lock lock(queueMutex);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(config.flushIntervalMs);
        queueCondition.wait_until(lock, deadline, [this] { return !queue.empty() || stopRequested; });
        if (queue.empty()) {
            lock.unlock();
            continue;  // the loop condition ends the main phase on a stop
        }
        QueuedItem item = std::move(queue.front());
        queue.pop_front();
        if (item.type == QueuedItem::kReadyRequest) {
            lock.unlock();
            sendRequest(item);
            continue;
        }
        // Consecutive log records directly behind the first one join its batch.
        std::vector<LogRecord> batch;
        batch.push_back(std::move(item.logRecord));
        // Compared as signed numbers: a batch size of 1 or less sends every record alone.
        while (!queue.empty() && queue.front().type == QueuedItem::kLogRecord &&
               std::cmp_less(batch.size(), config.maxBatchSize)) {
            batch.push_back(std::move(queue.front().logRecord));
            queue.pop_front();
        }
        lock.unlock();
        postLogBatch(batch);
    }

    // Drain: everything still queued goes out, log records one per request.
    for (;;) {
        std::unique_lock lock(queueMutex);
        if (queue.empty()) {
            return;
        }
        QueuedItem item = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        if (item.type == QueuedItem::kReadyRequest) {
            sendRequest(item);
        } else {
            postLogBatch({item.logRecord});
        }
    }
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
        // Set under the lock so a sender about to wait cannot miss it.
        std::lock_guard lock(queueMutex);
        stopRequested = true;
    }
    queueCondition.notify_one();
    if (worker.joinable()) {
        worker.join();
    }
    initialized = false;
    diag::info("Shutdown complete");
}

}  // namespace PostHog
