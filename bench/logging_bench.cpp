// Lines per second at info level into a real log file, from 1 and from 8 threads.
// The log goes to a temporary folder (XDG_DATA_HOME is pointed there before the first line).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Logger.h"

namespace {

// Removes the benchmark's log folder when the program ends.
struct TemporaryLogFolder {
    std::string path;
    TemporaryLogFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fringelux-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
            ::setenv("XDG_DATA_HOME", path.c_str(), 1);
        }
        logger::set_folder("Quorvane");
        logger::set_log_base("bench_logging");
    }
    ~TemporaryLogFolder() {
        std::error_code ec;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ec);
        }
    }
};

void pointLogsAtTemporaryFolder() {
    static TemporaryLogFolder folder;
}

void BM_InfoLine(benchmark::State& state) {
    pointLogsAtTemporaryFolder();
    int i = 0;
    for (auto _ : state) {
        logger::log(logger::lvl::info) << "[Bench] frame " << i++ << " rendered in " << 12.5 << " ms";
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DebugLineFiltered(benchmark::State& state) {
    pointLogsAtTemporaryFolder();
    for (auto _ : state) {
        logger::log(logger::lvl::debug) << "dropped " << 42;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_InfoLine)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_DebugLineFiltered)->Threads(1);

BENCHMARK_MAIN();
