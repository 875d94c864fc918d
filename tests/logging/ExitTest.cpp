// Lines logged while the process ends (exit handlers, static destructors) are written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LogTestSupport.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

// Runs the probe as a separate process, because its last lines are written only while a process is
// ending, and waits for it before reading its log. A failed exec shows up as exit code 127.
TEST(LogAtExit, LinesFromExitHandlersAndStaticDestructorsAreWritten) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(EXIT_PROBE_PATH, EXIT_PROBE_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the probe died of signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const auto lines = logtest::readLines(logtest::useLogFile("Quorvane", "exit_probe"));
    ASSERT_EQ(lines.size(), 3u);
    // Exit work runs in reverse order of registration: the static object was built before main
    // registered its handler, so its destructor logs last.
    const char* expected[] = {"from main", "from an exit handler", "from a static destructor"};
    for (std::size_t i = 0; i < 3; ++i) {
        logtest::ParsedLine parsed;
        ASSERT_TRUE(logtest::parseLine(lines[i], parsed)) << lines[i];
        EXPECT_EQ(parsed.message, expected[i]);
    }
}

}  // namespace
