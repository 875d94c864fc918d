// Side files beside the crash report: their paths, the metadata and log-file settings
// formats with their escape rule, and the log tail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CrashHandler.h"
#include "TempDir.h"

namespace {

namespace ch = PostHog::CrashHandler;

// The side-file path comes from the last "/pending_crash.txt" in the report path. That name and
// anything after it are replaced, so "/a/pending_crash.txt/b/pending_crash.txt.cut" gives
// "/a/pending_crash.txt/b/crash_metadata.txt" and the folder of the same name stays untouched.
// When the name is missing, as in "/r/pending_cra", the suffix is appended to the whole path
// instead. An empty report path gives an empty side path.
TEST(SideFilePaths, follow_the_last_report_name_or_take_a_suffix) {
    struct Case {
        const char* crashFile;
        const char* metadata;
        const char* logfile;
    };
    const std::vector<Case> cases = {
        {"/r/pending_crash.txt", "/r/crash_metadata.txt", "/r/crash_logfile.txt"},
        {"/a/pending_crash.txt/b/pending_crash.txt", "/a/pending_crash.txt/b/crash_metadata.txt",
         "/a/pending_crash.txt/b/crash_logfile.txt"},
        {"/a/pending_crash.txt/b/pending_crash.txt.cut", "/a/pending_crash.txt/b/crash_metadata.txt",
         "/a/pending_crash.txt/b/crash_logfile.txt"},
        {"/r/pending_cra", "/r/pending_cra.metadata", "/r/pending_cra.logfile"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crashFile);
        EXPECT_EQ(ch::sideFilePath(c.crashFile, "crash_metadata.txt", ".metadata"), c.metadata);
        EXPECT_EQ(ch::sideFilePath(c.crashFile, "crash_logfile.txt", ".logfile"), c.logfile);
    }
}

// The paths are process-wide state that install() sets, so this test holds only in a process where
// no install has run yet. Until then both saves report false and both loads give their defaults:
// an empty map and 50 lines.
TEST(SideFilePaths, are_empty_and_unused_before_install) {
    EXPECT_EQ(ch::getMetadataFilePath(), "");
    EXPECT_EQ(ch::getLogFileConfigPath(), "");
    EXPECT_FALSE(ch::saveMetadata({{{"a", "b"}}}));
    EXPECT_FALSE(ch::saveLogFileConfig({"/x.log", 3}));
    EXPECT_TRUE(ch::loadMetadata().properties.empty());
    EXPECT_EQ(ch::loadLogFileConfig().maxLines, 50);
}

TEST(SideFilePaths, sit_next_to_the_second_report_name_after_install) {
    testsupport::TempDir dir;
    // The crash folder itself carries the report's name, so the full path contains that name twice
    // and only the second may be replaced.
    const auto folder = dir.path() / "pending_crash.txt";
    ch::install(folder.string());
    EXPECT_EQ(ch::crashFilePath(), (folder / "pending_crash.txt").string());
    EXPECT_EQ(ch::getMetadataFilePath(), (folder / "crash_metadata.txt").string());
    EXPECT_EQ(ch::getLogFileConfigPath(), (folder / "crash_logfile.txt").string());
}

// A report path longer than 511 characters is kept cut to its first 511. The cut takes the
// report's name away, so the side files must fall back to suffixes, which keep them distinct from
// the report and from each other.
TEST(SideFilePaths, a_cut_crash_file_path_uses_the_fallback_names) {
    testsupport::TempDir dir;
    std::string folder = dir.path().string() + "/";
    // Pads the folder to exactly 600 characters, so the cut falls inside the run of "d" and no
    // part of "/pending_crash.txt" is left. The temporary path must be shorter than 600, or the
    // unsigned subtraction would wrap.
    folder.append(600 - folder.size(), 'd');
    ch::install(folder);
    const std::string cut = (folder + "/pending_crash.txt").substr(0, 511);
    EXPECT_EQ(ch::crashFilePath(), cut);
    EXPECT_EQ(ch::getMetadataFilePath(), cut + ".metadata");
    EXPECT_EQ(ch::getLogFileConfigPath(), cut + ".logfile");
}

TEST(Metadata, round_trips_through_the_file_with_the_escape_rule) {
    testsupport::TempDir dir;
    ch::install(dir.path().string());
    ch::Metadata m;
    // Each entry strains one rule: line feeds must be escaped to stay on one line, an "=" in a
    // value must survive the split, and an empty key is allowed.
    m.properties = {
        {"host_app", "After Effects"}, {"multi", "line one\nline two\n"}, {"eq", "a=b"}, {"", "empty key"}};
    ASSERT_TRUE(ch::saveMetadata(m));
    // Lines come out in key order, not in the order given above: the empty key first, then "eq",
    // "host_app" and "multi".
    EXPECT_EQ(testsupport::readFile(dir.path() / "crash_metadata.txt"),
              "=empty key\neq=a=b\nhost_app=After Effects\nmulti=line one\\nline two\\n\n");
    EXPECT_EQ(ch::loadMetadata().properties, m.properties);

    // The file always holds the last map saved.
    ASSERT_TRUE(ch::saveMetadata({{{"only", "1"}}}));
    // A save replaces the whole file. Were lines appended or merged, the four earlier keys would
    // still be here.
    EXPECT_EQ(testsupport::readFile(dir.path() / "crash_metadata.txt"), "only=1\n");
}

// Values with backslashes are where a simple line-feed escape becomes ambiguous: a backslash
// followed by "n" in the text would read back as a line feed. The list mixes real line feeds with
// such pairs, and includes the marker line's own text as a value.
TEST(Metadata, every_value_round_trips_through_the_file) {
    testsupport::TempDir dir;
    ch::install(dir.path().string());
    const std::vector<std::string> values = {
        "C:\\Users\\name\\AppData",  // a Windows path: backslash-n must stay two characters
        "literal \\n, not a line feed",
        "line one\nline two\n",
        "\\\\server\\share",
        "\\\n\\n\n\\",  // backslash, line feed, backslash-n, line feed, backslash
        "ends with a backslash \\",
        "#backslashes-escaped",
        "plain",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ch::Metadata m;
        // The value sits between two neighbours, so one that spilled into another line or
        // swallowed it would change them too. The last key holds a backslash, which must come back
        // as it was.
        m.properties = {{"a", "before"}, {"value", value}, {"z\\key", "after"}};
        ASSERT_TRUE(ch::saveMetadata(m));
        EXPECT_EQ(ch::loadMetadata().properties, m.properties)
            << testsupport::readFile(dir.path() / "crash_metadata.txt");
    }
    // Without a backslash in any value the file is as it always was.
    ASSERT_TRUE(ch::saveMetadata({{{"k", "a\nb"}, {"k\\", "v"}}}));
    // A backslash in a key does not switch on the escaped form, since keys are stored raw. Only
    // the line feed in the first value is rewritten.
    EXPECT_EQ(testsupport::readFile(dir.path() / "crash_metadata.txt"), "k=a\\nb\nk\\=v\n");
    ASSERT_TRUE(ch::saveMetadata({{{"path", "C:\\n"}}}));
    // One backslash in a value is enough to put the marker on the first line and to double the
    // backslashes: C:\n, four characters without a line feed, is stored as C:\\n.
    EXPECT_EQ(testsupport::readFile(dir.path() / "crash_metadata.txt"),
              "#backslashes-escaped\npath=C:\\\\n\n");
}

// Files written before backslashes were escaped (no first line "#backslashes-escaped").
TEST(Metadata, reads_lines_as_the_format_says) {
    struct Case {
        const char* text;
        std::map<std::string, std::string> expected;
    };
    // The same stored text reads differently by form. For k=\\n, two backslashes and an n, the old
    // form pairs the second backslash with the n and gives a backslash and a line feed. Under the
    // marker the two backslashes are one, and a plain n follows. A marker on a later line has no
    // "=", so it is skipped like other such lines.
    const std::vector<Case> cases = {
        {"a=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"k=x=y\n", {{"k", "x=y"}}},                   // splits at the first "="
        {"no equals\nk=v", {{"k", "v"}}},              // a line without "=" is skipped
        {"k=first\nk=last\n", {{"k", "last"}}},        // the last of two wins
        {"k=back\\nslash\n", {{"k", "back\nslash"}}},  // backslash-n always becomes a line feed
        {"k=\\\\n\n", {{"k", "\\\n"}}},                // only the pair right before n
        {"k=\\t\\\n", {{"k", "\\t\\"}}},               // other backslashes stay
        {"k=\\nn\n", {{"k", "\nn"}}},                  // the scan goes on after the line feed
        {"k\\n=v\n", {{"k\\n", "v"}}},                 // keys are not unescaped
        {"", {}},
        // Written with escaped backslashes: two are one, and only an unpaired one before n is a
        // line feed.
        {"#backslashes-escaped\nk=\\\\n\n", {{"k", "\\n"}}},
        {"#backslashes-escaped\nk=a\\\\\\nb\\t\n", {{"k", "a\\\nb\\t"}}},
        {"#backslashes-escaped\nk\\\\=v\n", {{"k\\\\", "v"}}},                  // keys are not unescaped
        {"k=1\n#backslashes-escaped\nj=\\\\n\n", {{"k", "1"}, {"j", "\\\n"}}},  // only as the first line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ch::parseMetadata(c.text).properties, c.expected);
    }
}

// The path is taken as it stands, spaces included, and maxLines is read as the number at the start
// of its value. Whatever cannot be read as an int leaves the default of 50, so a damaged settings
// file still gives a usable configuration.
TEST(LogFileConfig, round_trips_and_reads_max_lines_leniently) {
    testsupport::TempDir dir;
    ch::install(dir.path().string());
    ASSERT_TRUE(ch::saveLogFileConfig({"/var/log/a b.log", 20}));
    EXPECT_EQ(testsupport::readFile(dir.path() / "crash_logfile.txt"),
              "path=/var/log/a b.log\nmaxLines=20\n");
    const auto loaded = ch::loadLogFileConfig();
    EXPECT_EQ(loaded.path, "/var/log/a b.log");
    EXPECT_EQ(loaded.maxLines, 20);

    struct Case {
        const char* text;
        const char* path;
        int maxLines;
    };
    // Leading blanks and a sign are accepted and text after the digits is ignored, so "20 lines"
    // is 20. One past either end of the int range would not fit: 2147483647 is kept, but
    // 2147483648 falls back to 50. Key names must match exactly, so "Path" and " maxLines" count
    // as unknown. A carriage return stays part of the path.
    const std::vector<Case> cases = {
        {"", "", 50},
        {"path=\nmaxLines=7\n", "", 7},
        {"maxLines=abc\n", "", 50},
        {"maxLines=20 lines\n", "", 20},
        {"maxLines=  -3\n", "", -3},
        {"maxLines=2147483647\n", "", 2147483647},
        {"maxLines=-2147483648\n", "", -2147483648},
        {"maxLines=2147483648\n", "", 50},
        {"maxLines=99999999999999999999999\n", "", 50},
        {"path=/a\npath=/b\nother=1\n", "/b", 50},
        {"path=/a=b\r\n", "/a=b\r", 50},
        {"Path=/x\n maxLines=3\n", "", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ch::parseLogFileConfig(c.text);
        EXPECT_EQ(parsed.path, c.path);
        EXPECT_EQ(parsed.maxLines, c.maxLines);
    }
}

// A link planted under a side file's name must not redirect a save to another file. Both saves
// report false, and the link's target keeps its content.
TEST(SideFiles, are_not_written_through_a_symbolic_link) {
    testsupport::TempDir dir;
    ch::install(dir.path().string());
    const auto victim = dir.path() / "victim";
    testsupport::writeFile(victim, "keep");
    std::filesystem::create_symlink(victim, dir.path() / "crash_metadata.txt");
    std::filesystem::create_symlink(victim, dir.path() / "crash_logfile.txt");
    EXPECT_FALSE(ch::saveMetadata({{{"a", "b"}}}));
    EXPECT_FALSE(ch::saveLogFileConfig({"/x", 1}));
    EXPECT_EQ(testsupport::readFile(victim), "keep");
    EXPECT_TRUE(ch::loadMetadata().properties.empty());
}

// A line feed at the very end closes the last line and does not start an empty one, and it is left
// out of the result. Blank lines in between do count, so the last two lines of "a\n\nb" are an
// empty line and "b".
TEST(ReadLastLines, keeps_the_last_lines_without_a_final_line_feed) {
    testsupport::TempDir dir;
    const auto three = dir.path() / "three.log";
    testsupport::writeFile(three, "one\ntwo\nthree\n");
    const auto unterminated = dir.path() / "open.log";
    testsupport::writeFile(unterminated, "a\n\nb");
    const auto empty = dir.path() / "empty.log";
    testsupport::writeFile(empty, "");
    // A log far beyond the tail that is read: its last lines still come back whole.
    const auto big = dir.path() / "big.log";
    std::string bigText;
    for (int i = 0; bigText.size() < 4 * 1024 * 1024; ++i) {
        bigText += "[info] line " + std::to_string(i) + "\n";
    }
    bigText += "[info] last";
    testsupport::writeFile(big, bigText);
    // The inner search finds the feed just before "[info] last", and the outer one the feed before
    // that. The text after it is therefore the last two lines.
    const std::size_t lastFeeds = bigText.rfind('\n', bigText.rfind('\n') - 1);
    const std::string bigTail = bigText.substr(lastFeeds + 1);
    // One line longer than the tail read: nothing whole is left of it.
    const auto oneLine = dir.path() / "one-line.log";
    // With ten characters more than the limit, the tail that is read starts in the middle of the
    // line. A partial first line is dropped, and here no other follows it.
    testsupport::writeFile(oneLine, std::string(ch::kLogTailReadLimit + 10, 'x') + "\n");
    // Not regular files: a FIFO nobody writes to (reading must not wait for it) and a link.
    const auto fifo = dir.path() / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = dir.path() / "link.log";
    std::filesystem::create_symlink(three, link);

    struct Case {
        std::filesystem::path file;
        int count;
        // A plain pointer: bigTail, whose buffer one case points to, must outlive the list.
        const char* expected;
    };
    // A count above the number of lines gives the whole text, while zero or a negative count gives
    // nothing. A missing file, a FIFO and a link all give an empty string, even though the link's
    // target has three lines.
    const std::vector<Case> cases = {
        {three, 50, "one\ntwo\nthree"},
        {three, 3, "one\ntwo\nthree"},
        {three, 2, "two\nthree"},
        {three, 1, "three"},
        {three, 0, ""},
        {three, -3, ""},
        {unterminated, 5, "a\n\nb"},
        {unterminated, 2, "\nb"},
        {empty, 5, ""},
        {dir.path() / "missing.log", 5, ""},
        {big, 2, bigTail.c_str()},
        {big, 1, "[info] last"},
        {oneLine, 5, ""},
        {fifo, 5, ""},
        {link, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " " + std::to_string(c.count));
        EXPECT_EQ(ch::readLastLines(c.file.string(), c.count), c.expected);
    }
}

TEST(DefaultCrashDir, follows_the_per_user_data_folder) {
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(ch::getDefaultCrashDir("App"), "/data/home/App/CrashReports");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // The relative XDG_DATA_HOME is still set here but is passed over, because only an absolute
    // path is accepted. HOME decides instead.
    EXPECT_EQ(ch::getDefaultCrashDir("App"), "/home/u/.local/share/App/CrashReports");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "", 1);
    // A HOME that is set but empty is still used, which puts the folder under the root. Only an
    // unset HOME leads to /tmp below.
    EXPECT_EQ(ch::getDefaultCrashDir("App"), "/.local/share/App/CrashReports");
    ::unsetenv("HOME");
    EXPECT_EQ(ch::getDefaultCrashDir("App"), "/tmp/App/CrashReports");
}

}  // namespace
