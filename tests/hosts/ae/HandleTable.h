#pragma once
// The test host's memory handles, with an account of every one.
//
// A handle is the host's pointer to a block's data pointer (PF_Handle), valid for the life of the
// table: disposed blocks are kept (their memory freed) so that a second disposal or a use after it
// is caught rather than undefined. New blocks are filled with 0xCD, so a plug-in that relies on
// fresh memory being zero shows it. Knobs make the n-th allocation or the n-th lock fail (return
// NULL), as a host out of memory does. `report` lists every handle not disposed, disposed while
// locked, unlocked more often than locked, or unknown to the table. All members are thread-safe.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AE_Effect.h"

namespace aehost {

class HandleTable {
public:
    HandleTable() = default;
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    PF_Handle allocate(std::uint64_t size);
    void* lock(PF_Handle handle);
    void unlock(PF_Handle handle);
    void dispose(PF_Handle handle);
    std::uint64_t size(PF_Handle handle);
    PF_Err resize(std::uint64_t size, PF_Handle* handle);

    // 1-based: the n-th allocate / lock from now on returns NULL (0 = never).
    void failAllocation(int n);
    void failLock(int n);

    struct Info {
        std::uint64_t size = 0;
        int locks = 0;
        bool disposed = false;
    };
    // What the table knows of a handle (default Info when unknown).
    Info info(PF_Handle handle) const;
    std::size_t allocatedCount() const;
    std::size_t liveCount() const;
    // The handle's bytes (empty when unknown or disposed), without touching its lock count.
    std::string bytes(PF_Handle handle) const;

    std::vector<std::string> report() const;

private:
    struct Block {
        char* data = nullptr;  // the handle points here
        std::uint64_t size = 0;
        int locks = 0;
        bool disposed = false;
        int number = 0;
    };
    Block* find(PF_Handle handle) const;  // mutex_ held
    // The block of a handle that is known and not disposed; otherwise records "<what> of ..."
    // and gives NULL. mutex_ held.
    Block* live(PF_Handle handle, const char* what);
    void problem(const std::string& text);  // mutex_ held

    mutable std::mutex mutex_;
    std::map<PF_Handle, std::unique_ptr<Block>> blocks_;
    std::vector<std::string> problems_;
    int allocations_ = 0;
    int locks_ = 0;
    int failAllocationAt_ = 0;
    int failLockAt_ = 0;
};

}  // namespace aehost
