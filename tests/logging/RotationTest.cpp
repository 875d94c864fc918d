// Size-based rotation: the check every 100 lines, the boundary, the shifting of numbered
// files and the removal of strays. Files are pre-sized instead of written line by line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "LogTestSupport.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using logger::lvl;

// This is 10 * 1024 * 1024 bytes and must equal the logger's own limit, because the boundary test
// relies on a difference of one byte.
constexpr std::uintmax_t kMaxFileSize = 10485760;

// Each statement has text, so a call moves the logger's line count on by exactly count. The tests
// depend on this to stop one line short of a check.
void writeLines(int count, const char* text = "line") {
    for (int i = 0; i < count; ++i) {
        logger::log(lvl::info) << text << ' ' << i;
    }
}

class RotationBoundary : public ::testing::TestWithParam<std::uintmax_t> {};

// The limit is inclusive: a file of 10485759 bytes stays and grows, one of 10485760 bytes is
// rotated.
TEST_P(RotationBoundary, CheckOnTheHundredthLine) {
    const std::uintmax_t presize = GetParam();
    const auto file = logtest::useLogFile();
    writeLines(99);  // opens the file; the check runs before the 100th line is written
    // Growing the file from outside adds bytes but no lines, so the logger's count stays at 99 and
    // the next statement triggers the check.
    fs::resize_file(file, presize);
    logger::log(lvl::info) << "hundredth";

    const auto rotated = logger::detail::log_path_rotated(0);
    const auto lastLines = logtest::readLines(file);
    // This has to be an assertion, as back() on an empty vector is undefined.
    ASSERT_FALSE(lastLines.empty());
    EXPECT_NE(lastLines.back().find("hundredth"), std::string::npos);
    if (presize >= kMaxFileSize) {
        ASSERT_TRUE(fs::exists(rotated));
        // An unchanged size shows that the file was moved before the hundredth line was written,
        // not after.
        EXPECT_EQ(fs::file_size(rotated), presize);
        EXPECT_EQ(lastLines.size(), 1u) << "the line after a rotation starts a new file";
    } else {
        EXPECT_FALSE(fs::exists(rotated));
        EXPECT_GT(fs::file_size(file), presize);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RotationBoundary, ::testing::Values(kMaxFileSize - 1, kMaxFileSize));

// The file is full after 99 lines. If one of the ten empty statements or the filtered one counted,
// the check would come early and the first expectation would fail.
TEST(Rotation, EmptyStatementsDoNotCountTowardsTheCheck) {
    const auto file = logtest::useLogFile();
    writeLines(99);
    fs::resize_file(file, kMaxFileSize);
    for (int i = 0; i < 10; ++i) {
        logger::log(lvl::info) << "";
    }
    logger::log(lvl::debug) << "filtered lines do not count either";
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(0)));
    logger::log(lvl::info) << "hundredth";
    EXPECT_TRUE(fs::exists(logger::detail::log_path_rotated(0)));
}

TEST(Rotation, ChecksRepeatEveryHundredLines) {
    const auto file = logtest::useLogFile();
    writeLines(100);
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(0)));
    fs::resize_file(file, kMaxFileSize);
    writeLines(99);
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(0))) << "199 lines: no second check yet";
    writeLines(1);
    EXPECT_TRUE(fs::exists(logger::detail::log_path_rotated(0)));
}

void setBaseFolderVariable(const std::filesystem::path& folder) {
#if defined(_WIN32)
    ::_putenv_s(logtest::kBaseFolderVariable, folder.string().c_str());
#else
    ::setenv(logtest::kBaseFolderVariable, folder.c_str(), 1);
#endif
}

// After a check has measured the current file, what is at the log path changes before the next
// check; that check measures the file at the path of that moment, and rotates it when full.
struct PathChange {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; the paths they
    // need come in as arguments.
    void (*change)(const fs::path& oldFile, const fs::path& otherBase);
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const PathChange& change, std::ostream* out) {
    *out << change.name;
}

class RotationCheckAfterChange : public ::testing::TestWithParam<PathChange> {};

TEST_P(RotationCheckAfterChange, MeasuresTheFileNowAtTheLogPath) {
    const testsupport::TempDir otherBase;
    const auto oldFile = logtest::useLogFile("Quorvane", "first");
    writeLines(100);  // the first check measures "first.log"
    GetParam().change(oldFile, otherBase.path());
    // The path is asked for again because three of the changes move it. For the renamed file it
    // stays the same.
    const auto file = logger::detail::log_path();
    // A changed path has no file yet, and after the rename the old path is empty too.
    // resize_file() needs an existing file, so an empty one is created in both situations.
    if (file != oldFile || !fs::exists(file)) {
        testsupport::writeFile(file, "");
    }
    fs::resize_file(file, kMaxFileSize);

    writeLines(99);
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(0))) << "no check between the hundreds";
    logger::log(lvl::info) << "two hundredth";
    ASSERT_TRUE(fs::exists(logger::detail::log_path_rotated(0)));
    // The exact size also means that the 99 lines between the checks did not make this file
    // longer.
    EXPECT_EQ(fs::file_size(logger::detail::log_path_rotated(0)), kMaxFileSize);
    const auto lines = logtest::readLines(file);
    ASSERT_EQ(lines.size(), 1u) << "the writer went on in a new file at the log path";
    EXPECT_NE(lines[0].find("two hundredth"), std::string::npos);
}

// The last argument turns each case's name into part of the test name, so names may contain only
// letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Changes, RotationCheckAfterChange,
    ::testing::Values(
        PathChange{"LogBase", [](const fs::path&, const fs::path&) { logger::set_log_base("second"); }},
        PathChange{"Folder", [](const fs::path&, const fs::path&) { logger::set_folder("Elsewhere"); }},
        PathChange{"BaseFolder",
                   [](const fs::path&, const fs::path& other) { setBaseFolderVariable(other); }},
        // Another process rotated it: the open file was renamed and a full one put in its place.
        PathChange{"ReplacedFile",
                   [](const fs::path& oldFile, const fs::path&) {
                       // The logger may still hold the file open, and on POSIX systems an open
                       // file follows the rename. Its lines then go to "moved.log" while the log
                       // path is free for another file.
                       fs::rename(oldFile, oldFile.parent_path() / "moved.log");
                   }}),
    [](const ::testing::TestParamInfo<PathChange>& param) { return std::string(param.param.name); });

// Numbers 0, 1, 3, 4 and 6 exist beforehand. The current file becomes 0, and 0 and 1 move up to 1
// and 2. Cleanup then removes 3 and 4, finds 5 missing and stops, so 6 survives.
TEST(Rotation, NumberedFilesShiftAndStraysAreDeleted) {
    const auto file = logtest::useLogFile();
    auto rotated = [](std::size_t n) { return logger::detail::log_path_rotated(n); };
    // Each file's content names its starting place, so reading it back shows where it was moved.
    testsupport::writeFile(file, "current");
    testsupport::writeFile(rotated(0), "zero");
    testsupport::writeFile(rotated(1), "one");
    testsupport::writeFile(rotated(3), "stray three");
    testsupport::writeFile(rotated(4), "stray four");
    testsupport::writeFile(rotated(6), "beyond the first gap");

    logger::detail::rotate_logs();

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testsupport::readFile(rotated(0)), "current");
    EXPECT_EQ(testsupport::readFile(rotated(1)), "zero");
    EXPECT_EQ(testsupport::readFile(rotated(2)), "one");
    EXPECT_FALSE(fs::exists(rotated(3)));
    EXPECT_FALSE(fs::exists(rotated(4)));
    EXPECT_TRUE(fs::exists(rotated(6))) << "cleanup stops at the first missing number";
}

// With all three numbers taken, "two" has nowhere to go: "one" replaces it at number 2, and no
// number 3 may appear.
TEST(Rotation, OldestKeptFileIsReplaced) {
    const auto file = logtest::useLogFile();
    auto rotated = [](std::size_t n) { return logger::detail::log_path_rotated(n); };
    testsupport::writeFile(file, "current");
    testsupport::writeFile(rotated(0), "zero");
    testsupport::writeFile(rotated(1), "one");
    testsupport::writeFile(rotated(2), "two");

    logger::detail::rotate_logs();

    EXPECT_EQ(testsupport::readFile(rotated(0)), "current");
    EXPECT_EQ(testsupport::readFile(rotated(1)), "zero");
    EXPECT_EQ(testsupport::readFile(rotated(2)), "one");
    EXPECT_FALSE(fs::exists(rotated(3)));
}

// Shifting without a current file would move "zero" to number 1 and leave number 0 empty, so
// nothing may move at all.
TEST(Rotation, NothingToRotateWithoutACurrentFile) {
    logtest::useLogFile();
    testsupport::writeFile(logger::detail::log_path_rotated(0), "zero");
    logger::detail::rotate_logs();
    EXPECT_EQ(testsupport::readFile(logger::detail::log_path_rotated(0)), "zero");
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(1)));
}

}  // namespace
