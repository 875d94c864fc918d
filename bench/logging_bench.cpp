// The logger's cost per line beside its floor, measured in the same run, from 1 and 8 threads:
// - BM_InfoLine: an info statement written to a real log file ("line_ns"), each followed by
//   its floor: one write(2) of the same bytes (a line the logger wrote, read back from its
//   file) to a file opened for appending in the same folder ("write_ns"); "x_write" is the
//   ratio of the two;
// - BM_DebugLineFiltered: a statement below the minimum level (its floor is doing nothing).
// The log goes to a temporary folder (XDG_DATA_HOME is pointed there before the first line).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

void logBenchLine(int i) {
    logger::log(logger::lvl::info) << "[Bench] frame " << i << " rendered in " << 12.5 << " ms";
}

// The bytes of one line as the logger writes it: the last line of its file, newline included.
const std::string& sampleLine() {
    static const std::string line = [] {
        pointLogsAtTemporaryFolder();
        logBenchLine(123456);
        std::ifstream in(logger::detail::log_path(), std::ios::binary);
        std::string last;
        for (std::string text; std::getline(in, text);) {
            last = text;
        }
        return last + "\n";
    }();
    return line;
}

int bareWriteFile() {
    static const int fd = [] {
        const auto file = logger::detail::log_path();
        return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }();
    return fd;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Each iteration writes one log line, then the same bytes with one bare write, so that both
// see the same machine load and the same contention; the benchmark's own time is the line's.
void BM_InfoLine(benchmark::State& state) {
    const std::string& line = sampleLine();
    const int fd = bareWriteFile();
    int i = 123456;  // the numbers of the sample line have the same width
    double lineTotal = 0.0;
    double writeTotal = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        logBenchLine(i);
        const auto logged = std::chrono::steady_clock::now();
        const bool written =
            fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        const auto done = std::chrono::steady_clock::now();
        if (!written) {
            state.SkipWithError("bare write failed");
            break;
        }
        i = i == 999999 ? 123456 : i + 1;
        lineTotal += seconds(logged - start);
        writeTotal += seconds(done - logged);
        state.SetIterationTime(seconds(logged - start));
    }
    const auto perThread = benchmark::Counter::kAvgThreads;
    const double n = static_cast<double>(state.iterations());
    state.counters["line_ns"] = benchmark::Counter(lineTotal * 1e9 / n, perThread);
    state.counters["write_ns"] = benchmark::Counter(writeTotal * 1e9 / n, perThread);
    state.counters["x_write"] =
        benchmark::Counter(writeTotal > 0.0 ? lineTotal / writeTotal : 0.0, perThread);
    state.SetLabel(std::to_string(line.size()) + " bytes per line");
}

void BM_DebugLineFiltered(benchmark::State& state) {
    pointLogsAtTemporaryFolder();
    for (auto _ : state) {
        logger::log(logger::lvl::debug) << "dropped " << 42 << " at " << 12.5;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_InfoLine)->Threads(1)->Threads(8)->UseManualTime();
BENCHMARK(BM_DebugLineFiltered)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();
