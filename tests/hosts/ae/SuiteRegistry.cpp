// The test host's suite registry and its basic suite.
#include "SuiteRegistry.h"

#include <cstdlib>
#include <cstring>

#include "AeHost.h"

namespace aehost {
namespace {

// The host is looked up on each call, so a table taken from one registry's `basic()` still works
// on whichever host is current when its function is called.
SuiteRegistry& currentRegistry() {
    return Host::current().suites();
}

extern "C" SPErr acquireSuite(const char* name, int version, const void** suite) {
    return currentRegistry().acquire(name, version, suite);
}
extern "C" SPErr releaseSuite(const char* name, int version) {
    return currentRegistry().release(name, version);
}
// Two null pointers count as unequal; the null tests come first because strcmp must not be given
// null.
extern "C" SPBoolean isEqual(const char* a, const char* b) {
    return static_cast<SPBoolean>(a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}
// A size of 0 becomes 1 byte, since malloc(0) may return NULL and that would be reported as out of
// memory.
extern "C" SPErr allocateBlock(std::size_t size, void** block) {
    *block = std::malloc(size == 0 ? 1 : size);
    return *block != nullptr ? kSPNoError : kSPOutOfMemoryError;
}
extern "C" SPErr freeBlock(void* block) {
    std::free(block);
    return kSPNoError;
}
// On failure realloc leaves the old block allocated, so the caller still owns `block`. A null
// `block` makes this a plain allocation.
extern "C" SPErr reallocateBlock(void* block, std::size_t size, void** grown) {
    *grown = std::realloc(block, size == 0 ? 1 : size);
    return *grown != nullptr ? kSPNoError : kSPOutOfMemoryError;
}
extern "C" SPErr undefinedCall() {
    return kSPUnimplementedError;
}

}  // namespace

SuiteRegistry::SuiteRegistry()
    : basic_{acquireSuite, releaseSuite, isEqual, allocateBlock, freeBlock, reallocateBlock, undefinedCall} {}

// Keeps only the pointer, so the table must outlive its use here. Adding the same name and version
// again replaces the earlier table.
void SuiteRegistry::add(const std::string& name, int version, const void* table) {
    std::lock_guard<std::mutex> guard(mutex_);
    tables_[{name, version}] = table;
}

// Affects later acquisitions only: counts stay as they are, and a suite already held can still be
// released.
void SuiteRegistry::withhold(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    withheld_.insert(name);
}

void SuiteRegistry::serve(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    withheld_.erase(name);
    empty_.erase(name);
}

// The name still needs a table under the requested version, and withholding takes precedence:
// `acquire` tests both before it looks at this set.
void SuiteRegistry::serveEmpty(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    empty_.insert(name);
}

SPErr SuiteRegistry::acquire(const char* name, int version, const void** suite) {
    std::lock_guard<std::mutex> guard(mutex_);
    const std::string text = name != nullptr ? name : "";
    // Recorded ahead of every check, so refused requests are listed too.
    requests_.push_back(text + " " + std::to_string(version));
    if (suite == nullptr) {
        problems_.push_back("AcquireSuite(" + text + ") without a place for the table");
        return kSPBadParameterError;
    }
    *suite = nullptr;
    const auto found = tables_.find({text, version});
    if (found == tables_.end() || withheld_.count(text) != 0) {
        return kSPSuiteNotFoundError;
    }
    *suite = empty_.count(text) != 0 ? nullptr : found->second;
    // The first count only grows, while the second falls on release: two acquisitions and one
    // release leave acquisitions 2, held 1, releases 1.
    ++acquired_[{text, version}];
    ++held_[{text, version}];
    return kSPNoError;
}

SPErr SuiteRegistry::release(const char* name, int version) {
    std::lock_guard<std::mutex> guard(mutex_);
    const Key key{name != nullptr ? name : "", version};
    auto found = held_.find(key);
    // A fully released suite keeps its entry at 0, so both tests are needed to stop the count from
    // reaching -1.
    if (found == held_.end() || found->second == 0) {
        problems_.push_back("ReleaseSuite(" + key.first + " " + std::to_string(version) + ") not held");
        return kSPSuiteAlreadyReleasedError;
    }
    --found->second;
    ++released_[key];
    return kSPNoError;
}

int SuiteRegistry::acquisitions(const std::string& name, int version) const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Uses find because operator[] would insert an entry and is not available on a const map.
    const auto found = acquired_.find({name, version});
    return found != acquired_.end() ? found->second : 0;
}

int SuiteRegistry::held(const std::string& name, int version) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = held_.find({name, version});
    return found != held_.end() ? found->second : 0;
}

int SuiteRegistry::releases(const std::string& name, int version) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = released_.find({name, version});
    return found != released_.end() ? found->second : 0;
}

std::vector<std::string> SuiteRegistry::requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

std::vector<std::string> SuiteRegistry::report() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Works on a copy, so repeated reports don't pile up lines.
    std::vector<std::string> lines = problems_;
    for (const auto& [key, count] : held_) {
        if (count != 0) {
            lines.push_back("suite " + key.first + " " + std::to_string(key.second) + " still held " +
                            std::to_string(count) + " time(s)");
        }
    }
    return lines;
}

}  // namespace aehost
