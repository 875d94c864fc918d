// A file that stops growing in the middle of a line (a full disk, a file size limit): the line is
// taken back whole, lines keep failing whole while there is no room, and once room is made the
// next line starts a line of its own. The file never holds a cut line.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ChildProcess.h"
#include "LogTestSupport.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kLines = 400;  // per half; about 90 bytes each

// Runs the probe's "full" mode and checks the log it leaves: whole lines only, in order; the
// first half cut short by the lack of room (the lines that found none are missing whole, and a
// shorter line may still have fitted after a longer one did not), the second half all there.
void expectOnlyWholeLines(const fs::path& file, const std::string& sizeLimit, const std::string& toDelete) {
    const testsupport::ChildResult run =
        testsupport::runChild(WRITER_PROBE_PATH, {"full", std::to_string(kLines), sizeLimit, toDelete}, 60s);
    ASSERT_TRUE(run.ended) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string bytes = testsupport::readFile(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n') << "the file ends with a whole line";
    int last = -1;
    int firstHalf = 0;
    int secondHalf = 0;
    for (const std::string& line : logtest::readLines(file)) {
        logtest::ParsedLine parsed;
        ASSERT_TRUE(logtest::parseLine(line, parsed)) << "a cut line: " << line;
        int index = -1;
        char padding[64] = {};
        ASSERT_EQ(std::sscanf(parsed.message.c_str(), "n%d %63s", &index, padding), 2) << line;
        EXPECT_EQ(std::strlen(padding), static_cast<std::size_t>(10 + index % 23)) << line;
        ASSERT_GT(index, last) << line;
        if (index < kLines) {
            ++firstHalf;
        } else {
            ASSERT_EQ(index, kLines + secondHalf) << "every line after room was made is there: " << line;
            ++secondHalf;
        }
        last = index;
    }
    EXPECT_GT(firstHalf, 0);
    EXPECT_LT(firstHalf, kLines) << "the file ran out of room";
    EXPECT_EQ(secondHalf, kLines);
}

// RLIMIT_FSIZE (its signal ignored) makes the write that crosses the limit come back short and
// the writes after it fail, as a full disk does; it needs no privileges. The limit is not on a
// line boundary.
TEST(FullDisk, FileSizeLimitLeavesOnlyWholeLines) {
    const fs::path file = logtest::useLogFile("Quorvane", "probe");
    expectOnlyWholeLines(file, "20011", "-");
    EXPECT_GT(fs::file_size(file), 20011u);
}

// A real full disk: a small memory file system in a mount namespace of this test process (the
// probe inherits it), with a filler file that the probe deletes to make room again.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const fs::path& at) : at_(at) {
        fs::create_directories(at_);
        if (::unshare(CLONE_NEWNS) != 0) {
            why_ = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            return;
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            why_ = std::string("mount: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

TEST(FullDisk, FullFileSystemLeavesOnlyWholeLines) {
    const testsupport::TempDir folder;
    const fs::path mountPoint = folder.path() / "small";
    const SmallFileSystem small(mountPoint);
    if (!small.mounted()) {
        GTEST_SKIP() << "no small file system to fill (" << small.why()
                     << "); FileSizeLimitLeavesOnlyWholeLines covers the same";
    }
    ::setenv(logtest::kBaseFolderVariable, (mountPoint / "data").c_str(), 1);
    const fs::path file = logtest::useLogFile("Quorvane", "probe");
    const fs::path filler = mountPoint / "filler";
    // 56 of the 64 KiB: the first half finds room for some 90 lines, the second half room for all.
    testsupport::writeFile(filler, std::string(57344, 'f'));
    expectOnlyWholeLines(file, "0", filler.string());
}

}  // namespace
