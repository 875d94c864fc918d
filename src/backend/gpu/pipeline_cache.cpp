/*
 * Keeps compiled pipelines in a small list searched linearly by key. Callers pass find the current
 * error count, build on null, and hand the result to store with the count read before building.
 */
#include "pipeline_cache.h"

#include <algorithm>
#include <utility>

namespace qv::gpu {

std::shared_ptr<const CompiledPipeline> PipelineCache::find(const PipelineKey& key, uint64_t errorCount) {
    std::lock_guard lock(mutex_);
    const auto entry =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (entry == entries_.end()) {
        return nullptr;
    }
    if (entry->errorCountBeforeBuild != errorCount) {
        // Errors were reported since it was built: it may be one of them. Build it anew.
        entries_.erase(entry);
        return nullptr;
    }
    return entry->compiled;
}

void PipelineCache::store(PipelineKey key, std::shared_ptr<const CompiledPipeline> compiled,
                          uint64_t errorCountBeforeBuild) {
    std::lock_guard lock(mutex_);
    const auto entry =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (entry != entries_.end()) {
        return;  // another thread built the same configuration first
    }
    // When full, the new entry is dropped and older ones stay; the caller's own pointer remains
    // usable.
    if (entries_.size() < kMaxEntries) {
        entries_.push_back(Entry{std::move(key), std::move(compiled), errorCountBeforeBuild});
    }
}

void PipelineCache::clear() {
    // Outlives the inner block, so the entries are destroyed after the mutex is released and other
    // threads do not wait for it.
    std::vector<Entry> released;
    {
        std::lock_guard lock(mutex_);
        released.swap(entries_);
    }
}

std::size_t PipelineCache::size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace qv::gpu
