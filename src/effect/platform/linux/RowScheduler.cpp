// Linux form of the row scheduler: the standard parallel algorithms (TBB backend).
#include <algorithm>
#include <execution>
#include <numeric>
#include <vector>

#include "ParallelRows.h"

namespace fringelux::detail {

void forEachRowParallel(int rows, void (*task)(void* context, int y), void* context) {
    // One index per row: the parallel algorithms need forward iterators over real elements.
    std::vector<int> indices(static_cast<std::size_t>(rows));
    std::iota(indices.begin(), indices.end(), 0);
    std::for_each(std::execution::par, indices.begin(), indices.end(),
                  [task, context](int y) { task(context, y); });
}

}  // namespace fringelux::detail
