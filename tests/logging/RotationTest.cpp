// Size-based rotation: the check every 100 lines, the boundary, the shifting of numbered
// files and the removal of strays. Files are pre-sized instead of written line by line.
#include <gtest/gtest.h>

#include "LogTestSupport.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using logger::lvl;

constexpr std::uintmax_t kMaxFileSize = 10485760;

void writeLines(int count, const char* text = "line") {
    for (int i = 0; i < count; ++i) {
        logger::log(lvl::info) << text << ' ' << i;
    }
}

class RotationBoundary : public ::testing::TestWithParam<std::uintmax_t> {};

TEST_P(RotationBoundary, CheckOnTheHundredthLine) {
    const std::uintmax_t presize = GetParam();
    const auto file = logtest::useLogFile();
    writeLines(99);  // opens the file; the check runs before the 100th line is written
    fs::resize_file(file, presize);
    logger::log(lvl::info) << "hundredth";

    const auto rotated = logger::detail::log_path_rotated(0);
    const auto lastLines = logtest::readLines(file);
    ASSERT_FALSE(lastLines.empty());
    EXPECT_NE(lastLines.back().find("hundredth"), std::string::npos);
    if (presize >= kMaxFileSize) {
        ASSERT_TRUE(fs::exists(rotated));
        EXPECT_EQ(fs::file_size(rotated), presize);
        EXPECT_EQ(lastLines.size(), 1u) << "the line after a rotation starts a new file";
    } else {
        EXPECT_FALSE(fs::exists(rotated));
        EXPECT_GT(fs::file_size(file), presize);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RotationBoundary, ::testing::Values(kMaxFileSize - 1, kMaxFileSize));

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

TEST(Rotation, NumberedFilesShiftAndStraysAreDeleted) {
    const auto file = logtest::useLogFile();
    auto rotated = [](std::size_t n) { return logger::detail::log_path_rotated(n); };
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

TEST(Rotation, NothingToRotateWithoutACurrentFile) {
    logtest::useLogFile();
    testsupport::writeFile(logger::detail::log_path_rotated(0), "zero");
    logger::detail::rotate_logs();
    EXPECT_EQ(testsupport::readFile(logger::detail::log_path_rotated(0)), "zero");
    EXPECT_FALSE(fs::exists(logger::detail::log_path_rotated(1)));
}

}  // namespace
