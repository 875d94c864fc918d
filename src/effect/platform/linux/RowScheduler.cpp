// Linux form of the row scheduler: the standard parallel algorithms (TBB backend).
#include <dlfcn.h>

#include <algorithm>
#include <execution>
#include <numeric>
#include <vector>

#include <oneapi/tbb/version.h>

#include "ParallelRows.h"

namespace fringelux::detail {
namespace {

// TBB starts its worker threads on first use and keeps them, asleep between loops, until the
// process ends. When a host unloads this module and nothing else in the process uses TBB, the
// unload would take the library away under those threads, and they would fault the next time
// one wakes. So TBB stays loaded from the first loop on (its threads with it), as it would in a
// host that uses TBB itself.
void keepThreadPoolLoaded() {
    static const bool kept = [] {
        Dl_info library{};
        if (::dladdr(reinterpret_cast<void*>(&TBB_runtime_version), &library) == 0 ||
            library.dli_fname == nullptr) {
            return false;
        }
        return ::dlopen(library.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

}  // namespace

void forEachRowParallel(int rows, void (*task)(void* context, int y), void* context) {
    keepThreadPoolLoaded();
    // One index per row: the parallel algorithms need forward iterators over real elements.
    std::vector<int> indices(static_cast<std::size_t>(rows));
    std::iota(indices.begin(), indices.end(), 0);
    std::for_each(std::execution::par, indices.begin(), indices.end(),
                  [task, context](int y) { task(context, y); });
}

}  // namespace fringelux::detail
