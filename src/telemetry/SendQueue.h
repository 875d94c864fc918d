#pragma once
// The client's queue of outgoing items, first in, first out.
//
// Capture requests are kept as their body alone (every one goes to the capture path with the
// same header, which `takeFront` adds back); any other item is kept whole. While the service
// stalls the queue only grows, so what a capture call leaves behind is always new memory: its
// body is copied into a block that was touched through when it was made, and the call takes
// neither an allocator call nor a page fault under the lock. A block is used again once every
// body in it has been taken; besides the block being filled, one spare is kept.
//
// Contract:
// - Not synchronised: every member function runs under the client's `queueMutex`, except the
//   static `make*` functions, which callers run before taking it.
// - `pushCapture` returns false when no block has room; the caller then makes one of
//   `wantedBlockSize()` outside the lock, hands it over with `addBlock` and tries again.
//   After a push, `claimSpare` answers true to one caller when the spare should be made ahead
//   of need, and that caller hands it over with `addBlock`.
// - Blocks no longer needed wait in `takeRetired`, so that their memory is given back after
//   the lock is released.
// - Bodies longer than `kLargestReservedBody` go in a node of their own (`makeCaptureNode`).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QueuedItem.h"

namespace PostHog {

class SendQueue {
public:
    struct Node;
    struct NodeDeleter {
        void operator()(Node* node) const;
    };
    using NodePtr = std::unique_ptr<Node, NodeDeleter>;
    class Block;
    struct BlockDeleter {
        void operator()(Block* block) const;
    };
    using BlockPtr = std::unique_ptr<Block, BlockDeleter>;

    static constexpr std::size_t kLargestReservedBody = 4096;

    SendQueue() = default;
    ~SendQueue();
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    bool empty() const { return head_ == nullptr; }
    std::size_t size() const { return size_; }
    // The type of the front item (`QueuedItem::kReadyRequest` for capture requests); the queue
    // must not be empty.
    std::int32_t frontType() const;

    // Appends a capture request with this body, copied into a block. False (nothing appended)
    // when no block has room or the body is longer than `kLargestReservedBody`.
    bool pushCapture(std::string_view body);
    // Appends a node made by `makeCaptureNode` or `makeItemNode`.
    void push(NodePtr node);
    static NodePtr makeCaptureNode(std::string_view body);
    static NodePtr makeItemNode(QueuedItem item);

    // Removes the front item and returns it; a capture request comes back with `captureUrl`
    // and the capture header. The queue must not be empty.
    QueuedItem takeFront(std::string_view captureUrl);
    // Removes the item of this type nearest the front; false when there is none.
    bool eraseFirstOfType(std::int32_t type);
    // Removes every item.
    void clear();

    // Block supply.
    std::size_t wantedBlockSize() const { return nextBlockSize_; }
    static BlockPtr makeBlock(std::size_t capacity);
    void addBlock(BlockPtr block);
    bool claimSpare();
    std::vector<BlockPtr> takeRetired();

private:
    void release(Node* node);
    void recycle(BlockPtr block);

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::size_t size_ = 0;

    BlockPtr current_;                     // where bodies go
    BlockPtr spare_;                       // takes over when the current block is full
    std::vector<BlockPtr> filled_;         // full blocks that still hold bodies, oldest first
    std::vector<BlockPtr> retired_;        // blocks to free once the lock is released
    bool spareClaimed_ = false;            // a caller is making the spare
    std::size_t nextBlockSize_ = 16 * 1024;
};

}  // namespace PostHog
