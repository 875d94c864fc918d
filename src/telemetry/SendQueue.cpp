#include "SendQueue.h"

#include <algorithm>
#include <new>
#include <utility>

namespace PostHog {
namespace {

constexpr std::size_t kLargestBlock = 256 * 1024;
// The smallest page size of the platforms built for: touching one byte this far apart reaches
// every page of a block.
constexpr std::size_t kTouchStride = 4096;

constexpr std::size_t roundUp(std::size_t bytes, std::size_t alignment) {
    return (bytes + alignment - 1) / alignment * alignment;
}

}  // namespace

struct SendQueue::Node {
    enum class Kind : std::uint8_t { kCaptureInBlock, kCaptureOwn, kItem };

    Node* next = nullptr;
    Block* block = nullptr;  // kCaptureInBlock only
    std::size_t bodySize = 0;
    Kind kind = Kind::kItem;

    // A capture node's body follows the node in the same memory.
    char* body() { return reinterpret_cast<char*>(this) + sizeof(Node); }
    std::int32_t type() const;
};

namespace {

struct ItemNode : SendQueue::Node {
    QueuedItem item;
};

}  // namespace

std::int32_t SendQueue::Node::type() const {
    return kind == Kind::kItem ? static_cast<const ItemNode*>(this)->item.type : QueuedItem::kReadyRequest;
}

class SendQueue::Block {
public:
    explicit Block(std::size_t capacity) : capacity_(capacity), bytes_(new std::byte[capacity]) {
        // The pages are made present now, by whoever makes the block outside the lock.
        volatile std::byte* bytes = bytes_.get();
        for (std::size_t offset = 0; offset < capacity_; offset += kTouchStride) {
            bytes[offset] = std::byte{0};
        }
    }

    std::size_t capacity() const { return capacity_; }
    std::size_t used() const { return used_; }
    bool fits(std::size_t bytes) const { return capacity_ - used_ >= bytes; }
    void* take(std::size_t bytes) {
        void* place = bytes_.get() + used_;
        used_ += bytes;
        ++live_;
        return place;
    }
    // True when the block holds no body any more.
    bool giveBack() { return --live_ == 0; }
    void reset() { used_ = 0; }

private:
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::size_t live_ = 0;
    std::unique_ptr<std::byte[]> bytes_;
};

void SendQueue::NodeDeleter::operator()(Node* node) const {
    if (node->kind == Node::Kind::kItem) {
        delete static_cast<ItemNode*>(node);
    } else {
        node->~Node();
        ::operator delete(node);
    }
}

void SendQueue::BlockDeleter::operator()(Block* block) const {
    delete block;
}

SendQueue::~SendQueue() {
    clear();
}

std::int32_t SendQueue::frontType() const {
    return head_->type();
}

bool SendQueue::pushCapture(std::string_view body) {
    if (body.size() > kLargestReservedBody) {
        return false;
    }
    const std::size_t bytes = roundUp(sizeof(Node) + body.size(), alignof(Node));
    if (!current_ || !current_->fits(bytes)) {
        if (!spare_ || !spare_->fits(bytes)) {
            return false;
        }
        if (current_) {
            filled_.push_back(std::move(current_));
        }
        current_ = std::move(spare_);
    }
    auto* node = new (current_->take(bytes)) Node;
    node->block = current_.get();
    node->bodySize = body.size();
    node->kind = Node::Kind::kCaptureInBlock;
    std::copy(body.begin(), body.end(), node->body());
    push(NodePtr(node));
    return true;
}

void SendQueue::push(NodePtr node) {
    Node* added = node.release();
    added->next = nullptr;
    if (tail_ != nullptr) {
        tail_->next = added;
    } else {
        head_ = added;
    }
    tail_ = added;
    ++size_;
}

SendQueue::NodePtr SendQueue::makeCaptureNode(std::string_view body) {
    auto* node = new (::operator new(sizeof(Node) + body.size())) Node;
    node->bodySize = body.size();
    node->kind = Node::Kind::kCaptureOwn;
    std::copy(body.begin(), body.end(), node->body());
    return NodePtr(node);
}

SendQueue::NodePtr SendQueue::makeItemNode(QueuedItem item) {
    auto* node = new ItemNode;
    node->item = std::move(item);
    return NodePtr(node);
}

QueuedItem SendQueue::takeFront(std::string_view captureUrl) {
    Node* node = head_;
    head_ = node->next;
    if (head_ == nullptr) {
        tail_ = nullptr;
    }
    --size_;
    QueuedItem item;
    if (node->kind == Node::Kind::kItem) {
        item = std::move(static_cast<ItemNode*>(node)->item);
    } else {
        item.url = captureUrl;
        item.headers.emplace("Content-Type", "application/json");
        item.body.assign(node->body(), node->bodySize);
    }
    release(node);
    return item;
}

bool SendQueue::eraseFirstOfType(std::int32_t type) {
    Node* previous = nullptr;
    for (Node* node = head_; node != nullptr; previous = node, node = node->next) {
        if (node->type() != type) {
            continue;
        }
        (previous != nullptr ? previous->next : head_) = node->next;
        if (tail_ == node) {
            tail_ = previous;
        }
        --size_;
        release(node);
        return true;
    }
    return false;
}

void SendQueue::clear() {
    while (head_ != nullptr) {
        Node* node = head_;
        head_ = node->next;
        release(node);
    }
    tail_ = nullptr;
    size_ = 0;
}

SendQueue::BlockPtr SendQueue::makeBlock(std::size_t capacity) {
    return BlockPtr(new Block(capacity));
}

void SendQueue::addBlock(BlockPtr block) {
    spareClaimed_ = false;
    nextBlockSize_ = std::min(kLargestBlock, std::max(nextBlockSize_, block->capacity() * 4));
    if (!spare_) {
        spare_ = std::move(block);
    } else {
        retired_.push_back(std::move(block));
    }
}

bool SendQueue::claimSpare() {
    if (spare_ || spareClaimed_ || !current_ || current_->used() < current_->capacity() / 2) {
        return false;
    }
    spareClaimed_ = true;
    return true;
}

std::vector<SendQueue::BlockPtr> SendQueue::takeRetired() {
    return std::exchange(retired_, {});
}

void SendQueue::release(Node* node) {
    if (node->kind != Node::Kind::kCaptureInBlock) {
        NodeDeleter{}(node);
        return;
    }
    Block* block = node->block;
    node->~Node();
    if (!block->giveBack()) {
        return;
    }
    if (block == current_.get()) {
        block->reset();  // emptied while being filled: filled again from its start
        return;
    }
    const auto full = std::find_if(filled_.begin(), filled_.end(),
                                   [block](const BlockPtr& candidate) { return candidate.get() == block; });
    BlockPtr emptied = std::move(*full);
    filled_.erase(full);
    recycle(std::move(emptied));
}

void SendQueue::recycle(BlockPtr block) {
    block->reset();
    if (!spare_) {
        spare_ = std::move(block);
    } else {
        retired_.push_back(std::move(block));
    }
}

}  // namespace PostHog
