// Many threads logging at once: every line arrives whole, none is lost, and a rotation
// that happens under that load loses nothing either and ends its file at the size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "Logger.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxFileSize = 10485760;

TEST(LogConcurrency, EightThreadsWriteWholeLinesThroughARotation) {
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 2000;
    const auto file = logtest::useLogFile();
    logger::log(logger::lvl::info) << "start";
    fs::resize_file(file, kMaxFileSize);  // full: the first check under load rotates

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
            EXPECT_EQ(std::string(payload), std::string(static_cast<std::size_t>(20 + worker), 'x'));
            seen[worker].push_back(index);
        }
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [worker, indices] : seen) {
        ASSERT_EQ(indices.size(), static_cast<std::size_t>(kLinesPerThread)) << "worker " << worker;
        for (int i = 0; i < kLinesPerThread; ++i) {
            EXPECT_EQ(indices[static_cast<std::size_t>(i)], i)
                << "worker " << worker << " lines out of order";
        }
    }
}

// The lines go on while the file is rotated; however many threads log, none of them goes into
// the rotated file after it reached the limit (the line that reaches it is the last one there).
TEST(LogConcurrency, ThirtyTwoThreadsRotateWithinALineOfTheLimit) {
    constexpr int kThreads = 32;
    constexpr int kLinesPerThread = 1000;  // about 3 MB in all
    const auto file = logtest::useLogFile();
    logger::log(logger::lvl::info) << "start";
    // The first check (on the 100th line) measures this; the limit is crossed well after it.
    fs::resize_file(file, kMaxFileSize - 1500000);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                logger::log(logger::lvl::info) << "worker " << t << " line " << i << ' '
                                               << std::string(static_cast<std::size_t>(10 + i % 50), 'x');
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    const auto rotated = logger::detail::log_path_rotated(0);
    ASSERT_TRUE(fs::exists(rotated));
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(1))) << "rotated once";
    std::size_t longest = 0;
    std::size_t count = 0;
    for (const auto& path : {rotated, file}) {
        for (const auto& line : logtest::readLines(path)) {
            longest = std::max(longest, line.size() + 2);  // with its line end
            if (line.find("worker ") != std::string::npos) {
                ++count;
            }
        }
    }
    EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kLinesPerThread)) << "no line lost";
    EXPECT_GE(fs::file_size(rotated), kMaxFileSize);
    EXPECT_LT(fs::file_size(rotated), kMaxFileSize + longest) << "lines written into it after the limit";
}

}  // namespace
