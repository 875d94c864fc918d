// What a statement writes: the level filter, the line layout and the timestamp cache.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "LogTestSupport.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

using logger::lvl;
using logtest::ParsedLine;

// The id is streamed, not built by hand, so it can be compared with the digits parseLine() takes
// from a line. It names the calling thread, so another thread has to call it itself.
std::string currentThreadId() {
    std::ostringstream id;
    id << std::this_thread::get_id();
    return id.str();
}

// Four statements must leave one line: trace and debug lie below the minimum level, and off is
// dropped as well, although it is passed like a level.
TEST(LogLine, InfoIsWrittenDebugAndTraceAreDropped) {
    const auto file = logtest::useLogFile();
    logger::log(lvl::trace) << "trace line";
    logger::log(lvl::debug) << "debug line";
    logger::log(lvl::info) << "info line " << 42 << ' ' << 1.5;
    logger::log(lvl::off) << "off line";

    const auto lines = logtest::readLines(file);
    ASSERT_EQ(lines.size(), 1u);
    ParsedLine parsed;
    ASSERT_TRUE(logtest::parseLine(lines[0], parsed)) << lines[0];
    EXPECT_EQ(parsed.level, "info");
    EXPECT_EQ(parsed.message, "info line 42 1.5");
}

TEST(LogLine, LayoutCarriesLevelNameAndCallingThread) {
    const auto file = logtest::useLogFile();
    logger::log(lvl::warn) << "w";
    logger::log(lvl::err) << "e";
    logger::log(lvl::critical) << "c";
    // The cast makes a level value without a name of its own. It must pass the filter and show up
    // as "unknown".
    logger::log(static_cast<lvl>(7)) << "beyond critical";
    std::string otherThread;
    // Joining at once makes this the fifth line and lets the main thread read otherThread without
    // a race.
    std::thread([&] {
        otherThread = currentThreadId();
        logger::log(lvl::info) << "from another thread";
    }).join();

    const auto lines = logtest::readLines(file);
    ASSERT_EQ(lines.size(), 5u);
    const struct {
        const char* level;
        const char* message;
    } expected[] = {{"warn", "w"},
                    {"err", "e"},
                    {"critical", "c"},
                    {"unknown", "beyond critical"},
                    {"info", "from another thread"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine parsed;
        ASSERT_TRUE(logtest::parseLine(lines[i], parsed)) << lines[i];
        EXPECT_EQ(parsed.level, expected[i].level);
        EXPECT_EQ(parsed.message, expected[i].message);
        EXPECT_EQ(parsed.thread, i < 4 ? currentThreadId() : otherThread);
    }
}

TEST(LogLine, EmptyStatementWritesNothing) {
    const auto file = logtest::useLogFile();
    logger::log(lvl::info);
    // Streaming empty strings leaves the text as empty as streaming nothing, so both statements
    // count as empty.
    logger::log(lvl::critical) << "" << std::string();
    // useLogFile() creates the folder but not the file, so the file's absence shows that neither
    // statement opened it. The "x" line then proves that the path was writable all along.
    EXPECT_FALSE(std::filesystem::exists(file));
    logger::log(lvl::info) << "x";
    EXPECT_EQ(logtest::readLines(file).size(), 1u);
}

TEST(LogLine, TimestampFieldsAreZeroPadded) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const struct {
        int year, month, day, hour, minute, second, micros;
        const char* expected;
    } cases[] = {
        {2026, 3, 2, 9, 5, 3, 42, "[2026-03-02 09:05:03.000042]"},
        {2026, 12, 31, 23, 59, 59, 999999, "[2026-12-31 23:59:59.999999]"},
        {2027, 1, 1, 0, 0, 0, 0, "[2027-01-01 00:00:00.000000]"},
    };
    for (const auto& c : cases) {
        std::tm when{};
        // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
        when.tm_year = c.year - 1900;
        when.tm_mon = c.month - 1;
        when.tm_mday = c.day;
        when.tm_hour = c.hour;
        when.tm_min = c.minute;
        when.tm_sec = c.second;
        // timegm() reads the fields as UTC, which matches the TZ set above. The cast widens the
        // seconds before they are multiplied, and the microseconds are then added: 42 must come
        // out as ".000042".
        const std::int64_t micros = static_cast<std::int64_t>(::timegm(&when)) * 1000000 + c.micros;
        EXPECT_EQ(logger::detail::format_timestamp(micros), c.expected);
    }
}

// The thread writes a1, a2 and a3 while another writes b1 in between. a2 may share the text of a1;
// b1 and a3 may not.
TEST(LogLine, TimestampIsReusedWithinTenMillisecondsPerThread) {
    const auto file = logtest::useLogFile();
    using clock = std::chrono::steady_clock;

    // Read before a1 and again after a2, the clock gives an upper bound for the time between those
    // two lines.
    const auto first = clock::now();
    logger::log(lvl::info) << "a1";
    // Without this pause b1 could fall in the same microsecond as a1, and equal texts would then
    // say nothing about whose cache was used.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread([] { logger::log(lvl::info) << "b1"; }).join();
    logger::log(lvl::info) << "a2";
    const auto reused = clock::now();
    // The wait starts after a2, so a3 comes at least 11 ms after a1, beyond the 10 ms limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(11));
    logger::log(lvl::info) << "a3";

    const auto lines = logtest::readLines(file);
    ASSERT_EQ(lines.size(), 4u);
    ParsedLine a1, b1, a2, a3;
    ASSERT_TRUE(logtest::parseLine(lines[0], a1));
    ASSERT_TRUE(logtest::parseLine(lines[1], b1));
    ASSERT_TRUE(logtest::parseLine(lines[2], a2));
    ASSERT_TRUE(logtest::parseLine(lines[3], a3));
    EXPECT_NE(b1.timestamp, a1.timestamp) << "the other thread builds its own text";
    EXPECT_NE(a3.timestamp, a1.timestamp) << "more than 10 ms later the text is rebuilt";
    // A busy machine can stretch the gap past 10 ms, where a rebuilt text is correct. Equality is
    // therefore checked just below 9 ms, with 1 ms to spare; after a 12 ms stall it is skipped.
    if (reused - first < std::chrono::milliseconds(9)) {
        EXPECT_EQ(a2.timestamp, a1.timestamp) << "within 10 ms the cached text is reused";
    }
}

TEST(LogLine, FolderThatCannotBeCreatedMakesLoggingSilent) {
    // A regular file where the base folder should be: no folder can be created below it.
    const auto blocker = testsupport::testHome() / "not-a-folder";
    testsupport::writeFile(blocker, "x");
    ::setenv(logtest::kBaseFolderVariable, blocker.string().c_str(), 1);
    logger::set_folder("Quorvane");
    // The loop runs well past one hundred statements, the interval of the size check, so repeated
    // failures are covered and not just the first.
    EXPECT_NO_THROW({
        for (int i = 0; i < 250; ++i) {
            logger::log(lvl::err) << "dropped " << i;
        }
    });
    EXPECT_EQ(testsupport::readFile(blocker), "x");
    // Reading back must also cope with the missing folder and give an empty text.
    EXPECT_EQ(logger::get_recent_log_lines(50), "");
}

#if !defined(_WIN32)  // Windows always has a temporary folder to name
TEST(LogLine, BaseFolderErrorIsSwallowedByTheStatement) {
    // Without XDG_DATA_HOME and HOME the temporary folder is used; a TMPDIR that is not a
    // folder makes that lookup raise, which the statement must swallow.
    const auto notAFolder = testsupport::testHome() / "tmpdir-file";
    testsupport::writeFile(notAFolder, "x");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    ::setenv("TMPDIR", notAFolder.c_str(), 1);
    // Calling the lookup directly proves that this setup does raise; otherwise the next
    // expectation could pass without any error to swallow.
    EXPECT_THROW(logger::detail::roaming_base(), std::filesystem::filesystem_error);
    EXPECT_NO_THROW(logger::log(lvl::critical) << "nowhere to go");
}
#endif

}  // namespace
