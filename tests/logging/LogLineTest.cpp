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

// Thread ids have no direct conversion to a string, so the stream operator supplies the text. It
// names the thread that calls it, so a worker's id has to be taken inside the worker.
std::string currentThreadId() {
    std::ostringstream id;
    id << std::this_thread::get_id();
    return id.str();
}

TEST(LogLine, InfoIsWrittenDebugAndTraceAreDropped) {
    const auto file = logtest::useLogFile();
    logger::log(lvl::trace) << "trace line";
    logger::log(lvl::debug) << "debug line";
    logger::log(lvl::info) << "info line " << 42 << ' ' << 1.5;
    // `off` used as a statement's own level is expected to drop the line, although `critical`
    // lines are written.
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
    // A value with no named level is still written, under the name "unknown", rather than being
    // dropped.
    logger::log(static_cast<lvl>(7)) << "beyond critical";
    std::string otherThread;
    // Joining at once makes `otherThread` ready to read and puts this line fifth, after the four
    // from the test's own thread.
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
        // Indexes 0 to 3 came from the test's thread, index 4 from the joined one.
        EXPECT_EQ(parsed.thread, i < 4 ? currentThreadId() : otherThread);
    }
}

TEST(LogLine, EmptyStatementWritesNothing) {
    const auto file = logtest::useLogFile();
    logger::log(lvl::info);
    // Streaming only empty strings counts the same as streaming nothing, even at the highest
    // level.
    logger::log(lvl::critical) << "" << std::string();
    // The file appears with the first line that has text, so empty statements do not even create
    // it.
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
        // `std::tm` counts years from 1900 and months from 0: March 2026 becomes 126 and 2.
        when.tm_year = c.year - 1900;
        when.tm_mon = c.month - 1;
        when.tm_mday = c.day;
        when.tm_hour = c.hour;
        when.tm_min = c.minute;
        when.tm_sec = c.second;
        // `timegm` reads the fields as UTC, which matches the expected text only because TZ was
        // set to UTC above. The first case adds 42 microseconds, which must print as ".000042".
        const std::int64_t micros = static_cast<std::int64_t>(::timegm(&when)) * 1000000 + c.micros;
        EXPECT_EQ(logger::detail::format_timestamp(micros), c.expected);
    }
}

TEST(LogLine, TimestampIsReusedWithinTenMillisecondsPerThread) {
    const auto file = logtest::useLogFile();
    using clock = std::chrono::steady_clock;

    const auto first = clock::now();
    logger::log(lvl::info) << "a1";
    // The pause moves the clock on, so text built afresh for b1 differs from a1's in its
    // microseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread([] { logger::log(lvl::info) << "b1"; }).join();
    logger::log(lvl::info) << "a2";
    const auto reused = clock::now();
    // Counted from a2, the last line on this thread, so a3 needs new text whichever of the two
    // lines built the cached one.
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
    // `first` and `reused` enclose both statements, so their distance is the most that the cached
    // text can have aged. On a busy machine the sleep may overrun; the comparison is then left out
    // instead of failing. Nine leaves a millisecond below the limit of ten.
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
    EXPECT_NO_THROW({
        for (int i = 0; i < 250; ++i) {
            // 250 lines go past the checks on the 100th and 200th line, so those also meet the
            // folder that cannot be made.
            logger::log(lvl::err) << "dropped " << i;
        }
    });
    EXPECT_EQ(testsupport::readFile(blocker), "x");
    EXPECT_EQ(logger::get_recent_log_lines(50), "");
}

#if !defined(_WIN32)  // Windows always has a temporary folder to name
// Without XDG_DATA_HOME and HOME the temporary folder is used; with a TMPDIR that is not a
// folder there is no base folder at all. Nothing throws: the paths are empty, lines are dropped
// (none lands in the working folder), and the log starts at the first check after a base folder
// can be found again.
TEST(LogLine, NoBaseFolderLeavesTheLogOffUntilOneCanBeFound) {
    namespace fs = std::filesystem;
    const fs::path home = testsupport::testHome();
    const fs::path notAFolder = home / "tmpdir-file";
    testsupport::writeFile(notAFolder, "x");
    const fs::path workingFolder = home / "working";
    fs::create_directories(workingFolder);
    // An empty or relative log path would resolve against the current folder, so the test moves
    // into an empty one where a stray file would show.
    fs::current_path(workingFolder);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    ::setenv("TMPDIR", notAFolder.c_str(), 1);

    EXPECT_NO_THROW(logger::set_folder("Quorvane"));
    EXPECT_NO_THROW(logger::set_log_base("nowhere"));
    EXPECT_EQ(logger::detail::roaming_base(), fs::path());
    EXPECT_EQ(logger::detail::logs_dir(), fs::path());
    EXPECT_EQ(logger::detail::log_path(), fs::path());
    EXPECT_EQ(logger::detail::log_path_rotated(0), fs::path());
    EXPECT_EQ(logger::get_recent_log_lines(50), "");
    EXPECT_FALSE(logger::detail::check_and_rotate_if_needed());
    // These lines include the 100th, whose check still finds no base folder and leaves the log
    // off.
    for (int i = 0; i < 150; ++i) {
        EXPECT_NO_THROW(logger::log(lvl::critical) << "nowhere to go " << i);
    }
    EXPECT_TRUE(fs::is_empty(workingFolder));

    ::setenv("HOME", home.c_str(), 1);
    for (int i = 150; i < 200; ++i) {
        logger::log(lvl::critical) << "found again " << i;
    }
    const auto lines = logtest::readLines(home / ".local" / "share" / "Quorvane" / "nowhere.log");
    ASSERT_EQ(lines.size(), 1u) << "the check on the 200th line opened the file";
    EXPECT_NE(lines[0].find("found again 199"), std::string::npos) << lines[0];
}
#endif

}  // namespace
