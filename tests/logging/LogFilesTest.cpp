// Where the log files live and how the tail of the current file is read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "LogTestSupport.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(LogFolder, BaseFolderFollowsXdgThenHomeThenTemporaryFolder) {
    const fs::path home = testsupport::testHome();
    const struct {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        fs::path expected;
    } cases[] = {
        {"/data/xdg", home.c_str(), "/data/xdg"},
        {"relative/xdg", home.c_str(), home / ".local" / "share"},
        {"", home.c_str(), home / ".local" / "share"},
        {nullptr, home.c_str(), home / ".local" / "share"},
        {nullptr, "", fs::path(".local") / "share"},
        {nullptr, nullptr, fs::temp_directory_path()},
    };
    const std::string savedHome = home.string();
    for (const auto& c : cases) {
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(logger::detail::roaming_base(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "<unset>") << " HOME=" << (c.home ? c.home : "<unset>");
    }
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(LogFolder, PathsAreBuiltFromTheSettingsAndCreateTheFolder) {
    const auto base = testsupport::testHome() / ".local" / "share";
    logger::set_folder("Quorvane");
    logger::set_log_base("com.qov.fringelux_AE");
    EXPECT_EQ(logger::detail::logs_dir(), base / "Quorvane");
    EXPECT_TRUE(fs::is_directory(base / "Quorvane"));
    EXPECT_EQ(logger::detail::log_path(), base / "Quorvane" / "com.qov.fringelux_AE.log");
    EXPECT_EQ(logger::detail::log_path_rotated(2), base / "Quorvane" / "com.qov.fringelux_AE.2.log");

    // Settings changed later take effect at the next call.
    logger::set_folder("Other/Nested");
    logger::set_log_base("com.qov.fringelux_Resolve");
    EXPECT_EQ(logger::detail::log_path_rotated(0),
              base / "Other" / "Nested" / "com.qov.fringelux_Resolve.0.log");
    EXPECT_TRUE(fs::is_directory(base / "Other" / "Nested"));
}

// Lines reach a file through a positioned append; a log path that names a pipe has no position
// and still receives every line whole.
TEST(LogFile, PipeAtTheLogPathReceivesWholeLines) {
    const auto file = logtest::useLogFile();
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);  // the writer's open does not wait
    ASSERT_GE(reader, 0);
    logger::log(logger::lvl::info) << "first through the pipe";
    logger::log(logger::lvl::info) << "second " << 2;

    std::string received(4096, '\0');
    const ssize_t length = ::read(reader, received.data(), received.size());
    ::close(reader);
    ASSERT_GT(length, 0);
    received.resize(static_cast<std::size_t>(length));
    ASSERT_EQ(std::count(received.begin(), received.end(), '\n'), 2) << received;
    logtest::ParsedLine first;
    logtest::ParsedLine second;
    const std::size_t split = received.find('\n');
    ASSERT_TRUE(logtest::parseLine(received.substr(0, split), first)) << received;
    ASSERT_TRUE(logtest::parseLine(received.substr(split + 1, received.size() - split - 2), second))
        << received;
    EXPECT_EQ(first.message, "first through the pipe");
    EXPECT_EQ(second.message, "second 2");
}

void logLines(int count) {
    for (int i = 0; i < count; ++i) {
        logger::log(logger::lvl::info) << "line " << i;
    }
}

// Whether a descriptor of this process still names a file of `folder` that was deleted (one
// the logger would be writing into unseen).
bool holdsDeletedFileIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        if (!ec && target.starts_with(folder.string()) && target.ends_with(" (deleted)")) {
            return true;
        }
    }
    return false;
}

// What happens to the current file (or its whole folder) from outside after a size check. The
// next check finds that the log path no longer names the open file, makes the folder again and
// opens a new file there: every line from that check on lands in it, none in the old file.
// (Here an open file can be removed at once; on Windows its name stays until it is closed.)
struct OutsideChange {
    const char* name;
    void (*change)(const fs::path& file);
    bool keepsOldFile;  // the old file is still there under another name
};

void PrintTo(const OutsideChange& change, std::ostream* out) {
    *out << change.name;
}

fs::path movedAway(const fs::path& file) {
    return file.parent_path() / "moved.log";
}

class RotationCheckAfterOutsideChange : public ::testing::TestWithParam<OutsideChange> {};

TEST_P(RotationCheckAfterOutsideChange, LinesFromTheNextCheckOnLandInANewFile) {
    const auto file = logtest::useLogFile();
    logLines(100);
    GetParam().change(file);
    logLines(99);
    EXPECT_FALSE(fs::exists(file)) << "no check between the hundreds";
    logLines(1);  // the check on the 200th line
    logLines(5);
    EXPECT_EQ(logtest::readLines(file).size(), 6u);
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(0))) << "nothing to rotate";
    EXPECT_FALSE(holdsDeletedFileIn(file.parent_path()));
    if (GetParam().keepsOldFile) {
        EXPECT_EQ(logtest::readLines(movedAway(file)).size(), 199u) << "lines up to the check, none after";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RotationCheckAfterOutsideChange,
    ::testing::Values(OutsideChange{"FileRemoved", [](const fs::path& file) { fs::remove(file); }, false},
                      OutsideChange{"FolderRemoved",
                                    [](const fs::path& file) { fs::remove_all(file.parent_path()); }, false},
                      // Another process rotated it and has not made a new one yet.
                      OutsideChange{"FileRenamed",
                                    [](const fs::path& file) { fs::rename(file, movedAway(file)); }, true}),
    [](const ::testing::TestParamInfo<OutsideChange>& param) { return std::string(param.param.name); });

// While a file stands where the log folder was, no folder can be made: lines are dropped (not
// written into the deleted file), and once the folder can be made again they land in a new file.
TEST(LogFolder, ReplacedByAFileStopsTheLogUntilItCanBeMadeAgain) {
    const auto file = logtest::useLogFile();
    const auto folder = file.parent_path();
    logLines(100);
    fs::remove_all(folder);
    testsupport::writeFile(folder, "not a folder");
    logLines(100);  // the check on the 200th line finds no folder and can make none
    EXPECT_EQ(testsupport::readFile(folder), "not a folder");
    EXPECT_FALSE(holdsDeletedFileIn(folder));
    fs::remove(folder);
    logLines(99);
    EXPECT_FALSE(fs::exists(folder)) << "no check between the hundreds";
    logLines(1);  // the check on the 300th line
    logLines(2);
    EXPECT_EQ(logtest::readLines(file).size(), 3u);
}

TEST(RecentLines, TailOfTheCurrentFile) {
    const struct {
        const char* name;
        std::string content;
        int n;
        std::string expected;
    } cases[] = {
        // A file shorter than the read window is read from its start: its first line is whole.
        {"three lines, n = 50", "A\nB\nC\n", 50, "A\nB\nC\n"},
        {"three lines, n = 3", "A\nB\nC\n", 3, "A\nB\nC\n"},
        {"ten lines, n = 50", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", 50, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"},
        {"ten lines, n = 4", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", 4, "7\n8\n9\n10\n"},
        {"three lines, n = 1", "A\nB\nC\n", 1, "C\n"},
        {"three lines, n = 2", "A\nB\nC\n", 2, "B\nC\n"},
        {"one line without newline", "only line", 50, "only line"},
        {"one line with newline", "only line\n", 50, "only line\n"},
        {"last line unterminated", "A\nB\nC", 1, "C"},
        {"empty file", "", 50, ""},
    };
    const auto file = logtest::useLogFile();
    for (const auto& c : cases) {
        testsupport::writeFile(file, c.content);
        EXPECT_EQ(logger::get_recent_log_lines(c.n), c.expected) << c.name;
    }
}

TEST(RecentLines, MissingFileGivesEmptyText) {
    const auto file = logtest::useLogFile("Quorvane", "never-written");
    EXPECT_EQ(logger::get_recent_log_lines(50), "");
    EXPECT_FALSE(logger::detail::check_and_rotate_if_needed());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(0)));
}

// `bytes` bytes of 10-byte lines "L0000000\n" with a distinct number each (the last one cut).
std::string numberedLines(std::size_t bytes) {
    std::string content;
    for (int i = 0; content.size() < bytes; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "L%08d\n", i);
        content += line;
    }
    content.resize(bytes);
    return content;
}

TEST(RecentLines, LargeFileIsReadThroughItsLast64KiB) {
    const std::string content = numberedLines(100000);
    const auto file = logtest::useLogFile();
    testsupport::writeFile(file, content);

    const std::string tail = logger::get_recent_log_lines(50);
    ASSERT_EQ(tail.size(), 50u * 10u);
    EXPECT_EQ(tail, content.substr(content.size() - 500));

    // Asking for more lines than the window holds: everything after the window's first newline.
    const std::string window = content.substr(content.size() - 65536);
    const std::string all = logger::get_recent_log_lines(100000);
    EXPECT_EQ(all, window.substr(window.find('\n') + 1));
    EXPECT_LE(all.size(), 65536u);
}

TEST(RecentLines, WindowThatBeginsAtALineStartKeepsThatLine) {
    // 99996 bytes: the 65536-byte window begins right after a newline.
    const std::string content = numberedLines(99996);
    ASSERT_EQ(content[99996 - 65536 - 1], '\n');
    const auto file = logtest::useLogFile();
    testsupport::writeFile(file, content);
    EXPECT_EQ(logger::get_recent_log_lines(100000), content.substr(content.size() - 65536));
}

}  // namespace
