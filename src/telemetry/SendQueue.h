#pragma once
// The client's queue of outgoing items, first in, first out.
//
// Capture calls append without the client's lock: each puts its node on a lock-free inbox (one
// atomic exchange) that the holder of `queueMutex` moves onto the queue proper before it looks
// at it, so the queue's order is the order in which the appends happened, as if every caller
// had locked. Capture requests are kept as their body alone (every one goes to the capture path
// with the same header, which `takeFront` adds back); any other item is kept whole.
//
// While the service stalls the queue only grows, so what a capture call leaves behind is always
// new memory. Its body is copied into a block that was touched through when it was made, from a
// reserve that only a few threads share (a thread always uses the same one), so a capture call
// takes no page fault and waits for no other caller's allocation. A block is used again once
// every body in it has been taken; each reserve keeps one spare besides the block being filled.
//
// Contract:
// - `appendCapture` and `makeItemNode` run on any thread without a lock.
// - Every other member function runs under the client's `queueMutex`.
// - Bodies longer than `kLargestReservedBody` go in a node of their own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QueuedItem.h"

namespace PostHog {

class SendQueue {
public:
    class Block;
    struct Node {
        enum class Kind : std::uint8_t { kStub, kCaptureInBlock, kCaptureOwn, kItem };

        std::atomic<Node*> next{nullptr};
        Block* block = nullptr;  // kCaptureInBlock only
        std::size_t bodySize = 0;
        Kind kind = Kind::kStub;
    };
    struct NodeDeleter {
        void operator()(Node* node) const;
    };
    using NodePtr = std::unique_ptr<Node, NodeDeleter>;

    static constexpr std::size_t kLargestReservedBody = 4096;

    SendQueue();
    ~SendQueue();
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Appends a capture request with this body. Any thread, no lock.
    void appendCapture(std::string_view body);
    // A node for `push`, made before the lock is taken.
    static NodePtr makeItemNode(QueuedItem item);

    bool empty();
    std::size_t size();
    // The type of the front item (`QueuedItem::kReadyRequest` for capture requests); the queue
    // must not be empty.
    std::int32_t frontType();
    // Appends an item behind everything appended before.
    void push(NodePtr node);
    // Removes the front item and returns it; a capture request comes back with `captureUrl`
    // and the capture header. The queue must not be empty.
    QueuedItem takeFront(std::string_view captureUrl);
    // Removes the item of this type nearest the front; false when there is none.
    bool eraseFirstOfType(std::int32_t type);
    // Removes every item.
    void clear();
    // Takes the completions of the queued items that have one (their items stay queued).
    std::vector<std::function<void(bool)>> takeCompletions();

private:
    class Reserve;

    void inboxPush(Node* node);
    Node* inboxPop();
    bool inboxEmpty() const;
    // Moves everything on the inbox onto the queue, waiting out an append that is between its
    // exchange and its link.
    void collect();
    void link(Node* node);
    void release(Node* node);

    // The inbox: appended at `inboxBack_` by any thread, taken at `inboxFront_` by the holder
    // of the client's lock; `stub_` keeps it from ever being empty of nodes.
    alignas(64) std::atomic<Node*> inboxBack_;
    alignas(64) Node stub_;
    Node* inboxFront_;

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::size_t size_ = 0;

    std::unique_ptr<Reserve[]> reserves_;
};

}  // namespace PostHog
