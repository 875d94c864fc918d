// Many threads logging at once: every line arrives whole, none is lost, and a rotation
// that happens under that load loses nothing either.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "Logger.h"

namespace {

namespace fs = std::filesystem;

// Starts writers against a log file already at its size limit, then reads the rotated and current
// files back as one sequence. Every line must parse, carry the payload length that belongs to its
// worker, and appear in that worker's own order. Order between different workers is left open.
TEST(LogConcurrency, EightThreadsWriteWholeLinesThroughARotation) {
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 2000;
    const auto file = logtest::useLogFile();
    logger::log(logger::lvl::info) << "start";
    // The "start" line comes first because resize_file needs an existing file. The size is 10 *
    // 1024 * 1024 bytes.
    fs::resize_file(file, 10485760);  // full: the first check under load rotates

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                logger::log(logger::lvl::info) << "worker " << t << " line " << i << " payload "
                                               << std::string(static_cast<std::size_t>(20 + t), 'x');
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    ASSERT_TRUE(fs::exists(logger::detail::log_path_rotated(0))) << "the file was rotated under load";
    std::map<int, std::vector<int>> seen;
    // The rotated file holds the older lines, so it is read first; the other way round, the
    // indices would appear out of order.
    for (const auto& path : {logger::detail::log_path_rotated(0), file}) {
        for (const auto& line : logtest::readLines(path)) {
            logtest::ParsedLine parsed;
            ASSERT_TRUE(logtest::parseLine(line, parsed)) << "interleaved or broken line: " << line;
            if (parsed.message == "start") {
                continue;
            }
            int worker = -1;
            int index = -1;
            char payload[64] = {};
            ASSERT_EQ(std::sscanf(parsed.message.c_str(), "worker %d line %d payload %63s", &worker, &index,
                                  payload),
                      3)
                << line;
            // Payloads run from 20 characters for worker 0 to 27 for worker 7, so a tail taken
            // from another worker's line shows up as a wrong length.
            EXPECT_EQ(std::string(payload), std::string(static_cast<std::size_t>(20 + worker), 'x'));
            seen[worker].push_back(index);
        }
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [worker, indices] : seen) {
        // Stops before the loop below could index past the end. The right count together with
        // index i at position i rules out both lost and duplicated lines.
        ASSERT_EQ(indices.size(), static_cast<std::size_t>(kLinesPerThread)) << "worker " << worker;
        for (int i = 0; i < kLinesPerThread; ++i) {
            EXPECT_EQ(indices[static_cast<std::size_t>(i)], i)
                << "worker " << worker << " lines out of order";
        }
    }
}

}  // namespace
