// The test host's memory handles.
#include "HandleTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace aehost {

HandleTable::~HandleTable() {
    for (auto& [handle, block] : blocks_) {
        // A disposed block has null data, for which free does nothing.
        std::free(block->data);
    }
}

// Also finds disposed blocks. Takes no lock: the public methods call it with mutex_ held, as they
// do `live` and `problem`.
HandleTable::Block* HandleTable::find(PF_Handle handle) const {
    const auto found = blocks_.find(handle);
    return found != blocks_.end() ? found->second.get() : nullptr;
}

void HandleTable::problem(const std::string& text) {
    problems_.push_back(text);
}

// Can tell a disposed handle from an unknown one because disposed blocks stay in the table. Either
// case adds a line to the report.
HandleTable::Block* HandleTable::live(PF_Handle handle, const char* what) {
    Block* block = find(handle);
    if (block == nullptr) {
        problem(std::string(what) + " of an unknown handle");
        return nullptr;
    }
    if (block->disposed) {
        problem(std::string(what) + " of disposed handle #" + std::to_string(block->number));
        return nullptr;
    }
    return block;
}

PF_Handle HandleTable::allocate(std::uint64_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++allocations_;
    // Failed attempts count as well, so the chosen failure hits exactly one call and later ones
    // succeed again.
    if (failAllocationAt_ != 0 && allocations_ == failAllocationAt_) {
        return nullptr;
    }
    auto block = std::make_unique<Block>();
    // malloc(0) may return null, which would look like a lack of memory, so an empty handle gets
    // one byte. Its recorded size stays 0.
    block->data = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (block->data == nullptr) {
        return nullptr;
    }
    // Fresh memory is filled with a non-zero pattern, so a plug-in that expects zeros gets visibly
    // wrong values.
    std::memset(block->data, 0xCD, size);
    block->size = size;
    // Numbers start at 1 and stay unique, because blocks are not removed before the table is
    // destroyed.
    block->number = static_cast<int>(blocks_.size()) + 1;
    // The handle is the address of the block's data pointer, so `*handle` gives the memory. The
    // Block lives on the heap and keeps that address when its unique_ptr moves into the map.
    PF_Handle handle = reinterpret_cast<PF_Handle>(&block->data);
    blocks_.emplace(handle, std::move(block));
    return handle;
}

void* HandleTable::lock(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    ++locks_;
    Block* block = live(handle, "lock");
    if (block == nullptr) {
        return nullptr;
    }
    // Checked before the lock count rises, so a failed lock leaves nothing to unlock.
    if (failLockAt_ != 0 && locks_ == failLockAt_) {
        return nullptr;
    }
    ++block->locks;
    return block->data;
}

void HandleTable::unlock(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    Block* block = live(handle, "unlock");
    if (block == nullptr) {
        return;
    }
    if (block->locks == 0) {
        problem("unlock of handle #" + std::to_string(block->number) + ", which is not locked");
        return;
    }
    --block->locks;
}

void HandleTable::dispose(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    Block* block = live(handle, "disposal");
    if (block == nullptr) {
        return;
    }
    // Recorded as a problem, but the memory is freed all the same; pointers from the open locks
    // are invalid afterwards.
    if (block->locks != 0) {
        problem("handle #" + std::to_string(block->number) + " disposed with " +
                std::to_string(block->locks) + " lock(s) held");
    }
    std::free(block->data);
    block->data = nullptr;
    // The Block itself is kept, so its address cannot come back as a new handle and later misuse
    // can be reported by number.
    block->disposed = true;
}

std::uint64_t HandleTable::size(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    const Block* block = find(handle);
    return block != nullptr && !block->disposed ? block->size : 0;
}

PF_Err HandleTable::resize(std::uint64_t size, PF_Handle* handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    Block* block = handle != nullptr ? find(*handle) : nullptr;
    // A locked block is refused because realloc may move the memory and leave the plug-in's
    // pointer dangling. The handle itself stays valid after a move, as only the data pointer
    // behind it changes.
    if (block == nullptr || block->disposed || block->locks != 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    char* grown = static_cast<char*>(std::realloc(block->data, size == 0 ? 1 : size));
    // When realloc fails, the old memory is untouched and the handle keeps its former size.
    if (grown == nullptr) {
        return PF_Err_OUT_OF_MEMORY;
    }
    if (size > block->size) {
        // Only the added tail is filled: growing from 10 to 16 bytes sets bytes 10 to 15.
        std::memset(grown + block->size, 0xCD, size - block->size);
    }
    block->data = grown;
    block->size = size;
    return PF_Err_NONE;
}

void HandleTable::failAllocation(int n) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Counted from now: after 5 allocations, failAllocation(2) makes the 7th fail. 0 switches the
    // failure off.
    failAllocationAt_ = n == 0 ? 0 : allocations_ + n;
}

void HandleTable::failLock(int n) {
    std::lock_guard<std::mutex> guard(mutex_);
    failLockAt_ = n == 0 ? 0 : locks_ + n;
}

HandleTable::Info HandleTable::info(PF_Handle handle) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const Block* block = find(handle);
    if (block == nullptr) {
        return {};
    }
    // Unlike `size`, this also answers for a disposed handle, with the size and lock count it had
    // at disposal.
    return {block->size, block->locks, block->disposed};
}

std::size_t HandleTable::allocatedCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Includes disposed handles, but not allocations that failed.
    return blocks_.size();
}

std::size_t HandleTable::liveCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::size_t live = 0;
    for (const auto& [handle, block] : blocks_) {
        live += block->disposed ? 0U : 1U;
    }
    return live;
}

std::string HandleTable::bytes(PF_Handle handle) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const Block* block = find(handle);
    if (block == nullptr || block->disposed) {
        return {};
    }
    return std::string(block->data, block->size);
}

std::vector<std::string> HandleTable::report() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Misuse comes first, in the order it happened, then the handles still alive.
    std::vector<std::string> lines = problems_;
    // In the order of allocation: the table itself is ordered by address, which the heap decides.
    std::vector<const Block*> left;
    for (const auto& [handle, block] : blocks_) {
        if (!block->disposed) {
            left.push_back(block.get());
        }
    }
    std::sort(left.begin(), left.end(), [](const Block* a, const Block* b) { return a->number < b->number; });
    for (const Block* block : left) {
        lines.push_back("handle #" + std::to_string(block->number) + " (" + std::to_string(block->size) +
                        " bytes) not disposed" +
                        (block->locks != 0 ? ", " + std::to_string(block->locks) + " lock(s) held" : ""));
    }
    return lines;
}

}  // namespace aehost
