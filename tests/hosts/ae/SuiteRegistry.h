#pragma once
// The suites the test host serves through its SPBasicSuite, by name and version.
//
// Suite families register their tables with `add` (see SuiteFamily.h). `AcquireSuite` hands out
// the table of that name and version and counts the acquisition; an unknown name or version, or a
// name withheld by a test, gives kSPSuiteNotFoundError and a NULL table. A name a test has made
// empty (`serveEmpty`) answers kSPNoError with a NULL table, as some hosts do, and counts as
// acquired: the plug-in owes its release like any other. Acquisitions and releases are counted per
// name and version; `ReleaseSuite` of a suite not held is counted as a problem. `report` lists
// the suites still held and those problems.
// The basic suite's functions have no context argument, so they reach the registry of the host
// that is current (Host::current()). All members are thread-safe.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SPBasic.h"

namespace aehost {

class SuiteRegistry {
public:
    SuiteRegistry();

    void add(const std::string& name, int version, const void* table);
    // Every version of `name` is refused from now on (until `serve`).
    void withhold(const std::string& name);
    void serve(const std::string& name);
    // Every version of `name` is acquired with kSPNoError and a NULL table from now on (until
    // `serve`).
    void serveEmpty(const std::string& name);

    SPErr acquire(const char* name, int version, const void** suite);
    SPErr release(const char* name, int version);

    // The basic suite handed to the plug-in (in_data->pica_basicP and at registration).
    SPBasicSuite* basic() { return &basic_; }

    // Acquisitions of (name, version) so far, and how many are held now.
    int acquisitions(const std::string& name, int version) const;
    int held(const std::string& name, int version) const;
    // Releases of (name, version) accepted so far (refused ones are problems of the report).
    int releases(const std::string& name, int version) const;
    // Every AcquireSuite call in order, as "<name> <version>", refused ones included.
    std::vector<std::string> requests() const;

    std::vector<std::string> report() const;

private:
    using Key = std::pair<std::string, int>;

    mutable std::mutex mutex_;
    std::map<Key, const void*> tables_;
    std::set<std::string> withheld_;
    std::set<std::string> empty_;
    std::map<Key, int> acquired_;
    std::map<Key, int> held_;
    std::map<Key, int> released_;
    std::vector<std::string> requests_;
    std::vector<std::string> problems_;
    SPBasicSuite basic_;
};

}  // namespace aehost
