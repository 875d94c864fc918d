#include "SendQueue.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace PostHog {
namespace {

// Threads are spread over this many reserves; threads that share one rarely capture at the
// very same moment.
constexpr std::size_t kReserves = 16;
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 256 * 1024;
// The smallest page size of the platforms built for: touching one byte this far apart reaches
// every page of a block.
constexpr std::size_t kTouchStride = 4096;

constexpr std::size_t roundUp(std::size_t bytes, std::size_t alignment) {
    return (bytes + alignment - 1) / alignment * alignment;
}

// The calling thread's reserve: the same one for the thread's whole life.
std::size_t reserveOfThisThread() {
    static std::atomic<std::size_t> nextReserve{0};
    thread_local const std::size_t reserve = nextReserve.fetch_add(1, std::memory_order_relaxed) % kReserves;
    return reserve;
}

char* bodyOf(SendQueue::Node* node) {
    return reinterpret_cast<char*>(node) + sizeof(SendQueue::Node);
}

struct ItemNode : SendQueue::Node {
    QueuedItem item;
};

std::int32_t typeOf(const SendQueue::Node* node) {
    return node->kind == SendQueue::Node::Kind::kItem ? static_cast<const ItemNode*>(node)->item.type
                                                      : QueuedItem::kReadyRequest;
}

}  // namespace

class SendQueue::Block {
public:
    Block(Reserve* owner, std::size_t capacity)
        : owner_(owner), capacity_(capacity), bytes_(new std::byte[capacity]) {
        // The pages are made present now, by the caller that makes the block, outside any lock.
        volatile std::byte* bytes = bytes_.get();
        for (std::size_t offset = 0; offset < capacity_; offset += kTouchStride) {
            bytes[offset] = std::byte{0};
        }
    }

    Reserve* owner() const { return owner_; }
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
    Reserve* owner_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::size_t live_ = 0;
    std::unique_ptr<std::byte[]> bytes_;
};

// The blocks a few threads copy their bodies into. Its lock is held only to place a body or
// give one back; blocks are made and freed outside it. Each on cache lines of its own, so
// threads of different reserves never share one.
class alignas(64) SendQueue::Reserve {
public:
    // A node in a block holding a copy of `body` (at most `kLargestReservedBody` bytes).
    Node* place(std::string_view body) {
        std::unique_ptr<Block> made;
        std::vector<std::unique_ptr<Block>> retired;  // freed after the lock is released
        std::size_t spareSize = 0;
        Node* node = nullptr;
        for (;;) {
            std::unique_lock lock(mutex_);
            if (made) {
                addBlock(std::move(made));
            }
            node = tryPlace(body);
            if (node != nullptr) {
                spareSize = claimSpare();
                retired = std::exchange(retired_, {});
                break;
            }
            const std::size_t size = nextBlockSize_;
            lock.unlock();
            made = std::make_unique<Block>(this, size);
        }
        if (spareSize > 0) {
            // The block the next bodies move on to, made before they need it.
            auto spare = std::make_unique<Block>(this, spareSize);
            const std::lock_guard lock(mutex_);
            addBlock(std::move(spare));
        }
        return node;
    }

    void giveBack(Block* block) {
        std::unique_ptr<Block> emptied;  // freed after the lock is released
        const std::lock_guard lock(mutex_);
        if (!block->giveBack()) {
            return;
        }
        if (block == current_.get()) {
            block->reset();  // emptied while being filled: filled again from its start
            return;
        }
        const auto full = std::find_if(filled_.begin(), filled_.end(),
                                       [block](const auto& candidate) { return candidate.get() == block; });
        emptied = std::move(*full);
        filled_.erase(full);
        emptied->reset();
        if (!spare_) {
            spare_ = std::move(emptied);
        }
    }

private:
    Node* tryPlace(std::string_view body) {
        const std::size_t bytes = roundUp(sizeof(Node) + body.size(), alignof(Node));
        if (!current_ || !current_->fits(bytes)) {
            if (!spare_ || !spare_->fits(bytes)) {
                return nullptr;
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
        std::copy(body.begin(), body.end(), bodyOf(node));
        return node;
    }

    void addBlock(std::unique_ptr<Block> block) {
        spareClaimed_ = false;
        nextBlockSize_ = std::min(kLargestBlock, std::max(nextBlockSize_, block->capacity() * 4));
        if (!spare_) {
            spare_ = std::move(block);
        } else {
            retired_.push_back(std::move(block));
        }
    }

    // The size of the spare the caller is to make (once the block being filled is half used and
    // no spare is there or being made), or 0.
    std::size_t claimSpare() {
        if (spare_ || spareClaimed_ || !current_ || current_->used() < current_->capacity() / 2) {
            return 0;
        }
        spareClaimed_ = true;
        return nextBlockSize_;
    }

    std::mutex mutex_;
    std::unique_ptr<Block> current_;               // where bodies go
    std::unique_ptr<Block> spare_;                 // takes over when the current block is full
    std::vector<std::unique_ptr<Block>> filled_;   // full blocks that still hold bodies
    std::vector<std::unique_ptr<Block>> retired_;  // blocks no longer needed
    bool spareClaimed_ = false;                    // a caller is making the spare
    std::size_t nextBlockSize_ = kFirstBlock;
};

void SendQueue::NodeDeleter::operator()(Node* node) const {
    if (node->kind == Node::Kind::kItem) {
        delete static_cast<ItemNode*>(node);
    } else {
        node->~Node();
        ::operator delete(node);
    }
}

SendQueue::SendQueue()
    : inboxBack_(&stub_), inboxFront_(&stub_), reserves_(std::make_unique<Reserve[]>(kReserves)) {}

SendQueue::~SendQueue() {
    clear();
}

void SendQueue::appendCapture(std::string_view body) {
    Node* node = nullptr;
    if (body.size() <= kLargestReservedBody) {
        node = reserves_[reserveOfThisThread()].place(body);
    } else {
        node = new (::operator new(sizeof(Node) + body.size())) Node;
        node->bodySize = body.size();
        node->kind = Node::Kind::kCaptureOwn;
        std::copy(body.begin(), body.end(), bodyOf(node));
    }
    inboxPush(node);
}

SendQueue::NodePtr SendQueue::makeItemNode(QueuedItem item) {
    auto* node = new ItemNode;
    node->kind = Node::Kind::kItem;
    node->item = std::move(item);
    return NodePtr(node);
}

bool SendQueue::empty() {
    collect();
    return head_ == nullptr;
}

std::size_t SendQueue::size() {
    collect();
    return size_;
}

std::int32_t SendQueue::frontType() {
    if (head_ == nullptr) {
        collect();
    }
    return typeOf(head_);
}

void SendQueue::push(NodePtr node) {
    collect();
    link(node.release());
}

QueuedItem SendQueue::takeFront(std::string_view captureUrl) {
    if (head_ == nullptr) {
        collect();
    }
    Node* node = head_;
    head_ = node->next.load(std::memory_order_relaxed);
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
        item.body.assign(bodyOf(node), node->bodySize);
    }
    release(node);
    return item;
}

bool SendQueue::eraseFirstOfType(std::int32_t type) {
    collect();
    Node* previous = nullptr;
    for (Node* node = head_; node != nullptr;
         previous = node, node = node->next.load(std::memory_order_relaxed)) {
        if (typeOf(node) != type) {
            continue;
        }
        Node* after = node->next.load(std::memory_order_relaxed);
        if (previous != nullptr) {
            previous->next.store(after, std::memory_order_relaxed);
        } else {
            head_ = after;
        }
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
    collect();
    while (head_ != nullptr) {
        Node* node = head_;
        head_ = node->next.load(std::memory_order_relaxed);
        release(node);
    }
    tail_ = nullptr;
    size_ = 0;
}

std::vector<std::function<void(bool)>> SendQueue::takeCompletions() {
    collect();
    std::vector<std::function<void(bool)>> completions;
    for (Node* node = head_; node != nullptr; node = node->next.load(std::memory_order_relaxed)) {
        if (node->kind == Node::Kind::kItem) {
            auto& completion = static_cast<ItemNode*>(node)->item.completion;
            if (completion) {
                completions.push_back(std::exchange(completion, nullptr));
            }
        }
    }
    return completions;
}

void SendQueue::inboxPush(Node* node) {
    node->next.store(nullptr, std::memory_order_relaxed);
    // Sequentially consistent, like the sender's flag that says it waits: a caller that finds
    // the flag clear has appended where the sender, about to wait, still sees it.
    Node* previous = inboxBack_.exchange(node, std::memory_order_seq_cst);
    previous->next.store(node, std::memory_order_release);
}

SendQueue::Node* SendQueue::inboxPop() {
    Node* front = inboxFront_;
    Node* next = front->next.load(std::memory_order_acquire);
    if (front == &stub_) {
        if (next == nullptr) {
            return nullptr;
        }
        inboxFront_ = next;
        front = next;
        next = next->next.load(std::memory_order_acquire);
    }
    if (next != nullptr) {
        inboxFront_ = next;
        return front;
    }
    if (front != inboxBack_.load(std::memory_order_acquire)) {
        return nullptr;  // an append behind `front` has not linked itself yet
    }
    // `front` is the last node: the stub goes behind it so that `front` can be taken.
    inboxPush(&stub_);
    next = front->next.load(std::memory_order_acquire);
    if (next != nullptr) {
        inboxFront_ = next;
        return front;
    }
    return nullptr;
}

bool SendQueue::inboxEmpty() const {
    return inboxFront_ == &stub_ && stub_.next.load(std::memory_order_acquire) == nullptr &&
           inboxBack_.load(std::memory_order_seq_cst) == &stub_;
}

void SendQueue::collect() {
    for (;;) {
        if (Node* node = inboxPop()) {
            link(node);
            continue;
        }
        if (inboxEmpty()) {
            return;
        }
        // A caller is between the two steps of its append; it finishes in a moment.
        std::this_thread::yield();
    }
}

void SendQueue::link(Node* node) {
    node->next.store(nullptr, std::memory_order_relaxed);
    if (tail_ != nullptr) {
        tail_->next.store(node, std::memory_order_relaxed);
    } else {
        head_ = node;
    }
    tail_ = node;
    ++size_;
}

void SendQueue::release(Node* node) {
    if (node->kind != Node::Kind::kCaptureInBlock) {
        NodeDeleter{}(node);
        return;
    }
    Block* block = node->block;
    node->~Node();
    block->owner()->giveBack(block);
}

}  // namespace PostHog
