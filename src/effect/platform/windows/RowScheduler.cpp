// Windows form of the row scheduler: the process's default thread pool. MinGW's standard
// library runs the parallel algorithms serially, so the pool is used directly: one work
// object, submitted once per row and waited for. Each callback takes the next row index from
// a shared counter, and the calling thread takes rows too while it waits, so a small image
// may be done on the calling thread alone.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <numeric>
#include <vector>

#include "ParallelRows.h"

namespace fringelux::detail {
namespace {

struct RowQueue {
    void (*task)(void* context, int y);
    void* context;
    const std::vector<int>* rows;
    std::atomic<std::size_t> next{0};

    // Runs one row if any is left; false when all rows have been taken.
    bool runOne() {
        const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= rows->size()) {
            return false;
        }
        task(context, (*rows)[i]);
        return true;
    }
};

void CALLBACK runRow(PTP_CALLBACK_INSTANCE /*instance*/, PVOID queue, PTP_WORK /*work*/) {
    static_cast<RowQueue*>(queue)->runOne();
}

}  // namespace

void forEachRowParallel(int rows, void (*task)(void* context, int y), void* context) {
    std::vector<int> indices(static_cast<std::size_t>(rows));
    std::iota(indices.begin(), indices.end(), 0);
    RowQueue queue{task, context, &indices};

    PTP_WORK work = ::CreateThreadpoolWork(runRow, &queue, nullptr);
    if (work == nullptr) {
        // No pool to be had: the rows still get done, on this thread.
        while (queue.runOne()) {
        }
        return;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        ::SubmitThreadpoolWork(work);
    }
    while (queue.runOne()) {
    }
    // Every row has been taken by now. Callbacks still queued would find nothing left, so they
    // are cancelled; those running are waited for, so the queue on this stack outlives them.
    ::WaitForThreadpoolWorkCallbacks(work, TRUE);
    ::CloseThreadpoolWork(work);
}

}  // namespace fringelux::detail
