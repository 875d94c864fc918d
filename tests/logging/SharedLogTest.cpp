// Several host processes log into one log base at once and rotate it among themselves: each
// follows the others' rotations to the new file, so no line is lost into a renamed (and later
// deleted) file, each file is rotated once, and the rotated files keep their size bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "LogTestSupport.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kProcesses = 4;
constexpr int kThreads = 2;
constexpr int kLines = 5000;
// About 95 bytes a line: some 3.8 MB in all, so the processes rotate twice or three times and
// everything still fits into the current file and the three rotated ones.
constexpr std::uintmax_t kMaxFileSize = 1200000;
constexpr std::uintmax_t kLongestLine = 160;

TEST(SharedLog, ProcessesRotatingOneBaseLoseNoLineAndKeepTheSizeBound) {
    const fs::path file = logtest::useLogFile("Quorvane", "probe");
    std::vector<testsupport::ChildResult> results(kProcesses);
    std::vector<std::thread> starters;
    for (int p = 0; p < kProcesses; ++p) {
        starters.emplace_back([p, &results] {
            results[static_cast<std::size_t>(p)] =
                testsupport::runChild(WRITER_PROBE_PATH,
                                      {"shared", "p" + std::to_string(p), std::to_string(kThreads),
                                       std::to_string(kLines), std::to_string(kMaxFileSize)},
                                      60s);
        });
    }
    for (auto& starter : starters) {
        starter.join();
    }
    for (const auto& result : results) {
        ASSERT_TRUE(result.ended) << result.output;
        ASSERT_EQ(result.status, 0) << result.output;
    }

    // Oldest first, so that each writer's lines come in the order it wrote them.
    std::vector<fs::path> files;
    for (std::size_t n = 3; n-- > 0;) {
        if (fs::exists(logger::detail::log_path_rotated(n))) {
            files.push_back(logger::detail::log_path_rotated(n));
        }
    }
    files.push_back(file);
    ASSERT_GE(files.size(), 3u) << "the processes rotated at least twice";
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(3)));

    std::map<std::string, int> next;  // "<process> t<thread>" -> the index expected next
    for (const fs::path& path : files) {
        const std::uintmax_t size = fs::file_size(path);
        if (path != file) {
            // Each process sees the others' lines in the file's size at its checks, and notices
            // another one's rotation at its next check: close to the limit that is its next line,
            // but a process held up while the others filled the file may not know it is close
            // and check only 100 lines later. Its lines in between may still reach the file.
            EXPECT_GE(size, kMaxFileSize) << path;
            EXPECT_LE(size, kMaxFileSize + 2 * 100 * (kProcesses - 1) * kLongestLine + kLongestLine) << path;
        }
        const std::string bytes = testsupport::readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        EXPECT_EQ(bytes.back(), '\n') << path;
        for (const std::string& line : logtest::readLines(path)) {
            logtest::ParsedLine parsed;
            ASSERT_TRUE(logtest::parseLine(line, parsed)) << path << ": " << line;
            char process[8] = {};
            int thread = -1;
            int index = -1;
            ASSERT_EQ(std::sscanf(parsed.message.c_str(), "%7s t%d n%d", process, &thread, &index), 3)
                << line;
            const std::string writer = std::string(process) + " t" + std::to_string(thread);
            ASSERT_EQ(index, next[writer]) << writer << " in " << path;
            ++next[writer];
        }
    }
    ASSERT_EQ(next.size(), static_cast<std::size_t>(kProcesses * kThreads));
    for (const auto& [writer, count] : next) {
        EXPECT_EQ(count, kLines) << writer;
    }
}

}  // namespace
