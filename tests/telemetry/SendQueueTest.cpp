// The client's queue on its own: capture bodies come back byte for byte and in order, whatever
// their size and however often the memory they were copied into has been used before; appends
// from many threads without a lock keep each thread's order while a consumer takes items.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "SendQueue.h"

namespace {

using PostHog::QueuedItem;
using PostHog::SendQueue;

constexpr const char* kUrl = "http://127.0.0.1:1/i/v0/e/";

// A body that names its producer and number and is `size` bytes long (at least the name).
std::string bodyFor(int producer, int number, std::size_t size) {
    std::string body = std::to_string(producer) + ":" + std::to_string(number) + ":";
    for (std::size_t i = body.size(); i < size; ++i) {
        body.push_back(static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(number)) % 26));
    }
    return body;
}

QueuedItem logItem(const std::string& text) {
    QueuedItem item;
    item.type = QueuedItem::kLogRecord;
    item.logRecord = PostHog::LogRecord::info(text);
    return item;
}

TEST(SendQueueTest, CaptureBodiesOfEverySizeComeBackUnchangedAsReadyRequests) {
    // Around the node alignment, the largest body kept in a block and beyond it.
    const std::vector<std::size_t> sizes = {0,
                                            1,
                                            7,
                                            8,
                                            9,
                                            100,
                                            SendQueue::kLargestReservedBody - 1,
                                            SendQueue::kLargestReservedBody,
                                            SendQueue::kLargestReservedBody + 1,
                                            70000};
    SendQueue queue;
    // Several rounds, so that later bodies go into memory that earlier ones used.
    for (int round = 0; round < 40; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string body =
                sizes[i] == 0 ? std::string() : bodyFor(round, static_cast<int>(i), sizes[i]);
            queue.appendCapture(body);
        }
        ASSERT_EQ(queue.size(), sizes.size());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", size " + std::to_string(sizes[i]));
            ASSERT_FALSE(queue.empty());
            EXPECT_EQ(queue.frontType(), QueuedItem::kReadyRequest);
            const QueuedItem item = queue.takeFront(kUrl);
            const std::string expected =
                sizes[i] == 0 ? std::string() : bodyFor(round, static_cast<int>(i), sizes[i]);
            EXPECT_EQ(item.type, QueuedItem::kReadyRequest);
            EXPECT_EQ(item.url, kUrl);
            EXPECT_EQ(item.headers,
                      (std::map<std::string, std::string>{{"Content-Type", "application/json"}}));
            EXPECT_EQ(item.body, expected);
        }
        EXPECT_TRUE(queue.empty());
    }
}

TEST(SendQueueTest, ItemsAndCaptureRequestsKeepTheirOrderAndTheFirstLogRecordIsErased) {
    SendQueue queue;
    queue.appendCapture("e1");
    queue.push(SendQueue::makeItemNode(logItem("l1")));
    queue.appendCapture("e2");
    queue.push(SendQueue::makeItemNode(logItem("l2")));
    ASSERT_EQ(queue.size(), 4U);

    EXPECT_TRUE(queue.eraseFirstOfType(QueuedItem::kLogRecord));
    ASSERT_EQ(queue.size(), 3U);
    EXPECT_EQ(queue.takeFront(kUrl).body, "e1");
    EXPECT_EQ(queue.takeFront(kUrl).body, "e2");
    ASSERT_EQ(queue.frontType(), QueuedItem::kLogRecord);
    const QueuedItem last = queue.takeFront(kUrl);
    EXPECT_EQ(std::get<std::string>(last.logRecord.body.value), "l2");
    EXPECT_TRUE(last.url.empty());
    EXPECT_FALSE(queue.eraseFirstOfType(QueuedItem::kLogRecord));

    // The last item erased leaves a queue that appends and takes as before.
    queue.push(SendQueue::makeItemNode(logItem("l3")));
    EXPECT_TRUE(queue.eraseFirstOfType(QueuedItem::kLogRecord));
    EXPECT_TRUE(queue.empty());
    queue.appendCapture("e3");
    EXPECT_EQ(queue.takeFront(kUrl).body, "e3");
}

TEST(SendQueueTest, ClearDropsEverythingAndTheQueueIsUsableAfterwards) {
    SendQueue queue;
    for (int i = 0; i < 5000; ++i) {
        queue.appendCapture(bodyFor(0, i, 300));
    }
    queue.push(SendQueue::makeItemNode(logItem("l")));
    queue.appendCapture(bodyFor(0, 0, 9000));
    EXPECT_EQ(queue.size(), 5002U);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    queue.appendCapture("after");
    EXPECT_EQ(queue.takeFront(kUrl).body, "after");
}

// Producers append without any lock while the consumer takes under a lock, pausing now and then
// so that the queue also grows through several blocks; items left at the end are taken too.
TEST(SendQueueTest, ManyThreadsAppendingKeepEachThreadsOrderAndLoseNothing) {
    constexpr int kProducers = 8;
    constexpr int kPerProducer = 6000;
    SendQueue queue;
    std::mutex lock;  // the client's queue lock
    std::atomic<int> producing{kProducers};

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, &producing, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // Mostly bodies of capture size, now and then one kept on its own.
                const std::size_t size = i % 97 == 0 ? 6000 : 100 + static_cast<std::size_t>(i % 5) * 150;
                queue.appendCapture(bodyFor(p, i, size));
            }
            producing.fetch_sub(1);
        });
    }

    std::map<int, int> next;  // per producer, the number expected next
    int taken = 0;
    int mismatches = 0;
    const auto takeAll = [&] {
        const std::lock_guard guard(lock);
        while (!queue.empty()) {
            const QueuedItem item = queue.takeFront(kUrl);
            const auto first = item.body.find(':');
            const auto second = item.body.find(':', first + 1);
            const int producer = std::stoi(item.body.substr(0, first));
            const int number = std::stoi(item.body.substr(first + 1, second - first - 1));
            const std::size_t size =
                number % 97 == 0 ? 6000 : 100 + static_cast<std::size_t>(number % 5) * 150;
            if (number != next[producer] || item.body != bodyFor(producer, number, size)) {
                ++mismatches;
            }
            next[producer] = number + 1;
            ++taken;
        }
    };
    for (int pass = 0; producing.load() > 0; ++pass) {
        if (pass % 4 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        takeAll();
    }
    for (auto& producer : producers) {
        producer.join();
    }
    takeAll();

    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(taken, kProducers * kPerProducer);
    for (int p = 0; p < kProducers; ++p) {
        EXPECT_EQ(next[p], kPerProducer) << "producer " << p;
    }
}

}  // namespace
