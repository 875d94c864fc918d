// Colour sequences: stripping before a line reaches the file, and when the table is filled.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "LogTestSupport.h"
#include "Logger.h"

namespace {

const std::string ESC = "\x1b";

TEST(StripAnsi, Cases) {
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain", "plain"},
        {ESC + "[1;31mError" + ESC + "[0m done", "Error done"},
        {"end" + ESC, "end" + ESC},                          // lone escape at the very end stays
        {"a" + ESC + "b", "a" + ESC + "b"},                  // escape without "[" stays
        {"a" + ESC + "[", "a"},                              // unterminated sequence drops the rest
        {"a" + ESC + "[12;34", "a"},                         //
        {ESC + "[38;5;208morange" + ESC + "[0m", "orange"},  // 256-colour form
        {ESC + "[1;" + ESC + "[31mX", "X"},                  // a new sequence restarts inside one
        {ESC + "[" + ESC + "xy", "y"},                       // escape inside a sequence is dropped
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logger::detail::strip_ansi_codes(c.input), c.expected) << "input: " << c.input.substr(1);
    }
}

TEST(StripAnsi, LinesReachTheFileWithoutColours) {
    const auto file = logtest::useLogFile();
    logger::log(logger::lvl::err) << "Error: " << ESC << "[1;31m"
                                  << "PF_Err_OUT_OF_MEMORY" << ESC << "[0m"
                                  << " at end" << ESC;
    const auto lines = logtest::readLines(file);
    ASSERT_EQ(lines.size(), 1u);
    logtest::ParsedLine parsed;
    ASSERT_TRUE(logtest::parseLine(lines[0], parsed));
    EXPECT_EQ(parsed.message, "Error: PF_Err_OUT_OF_MEMORY at end" + ESC);
}

// Runs the probe with standard error on a pseudo-terminal (or on a pipe) and the given TERM.
std::string runProbe(std::optional<std::string> term, bool stderrIsTerminal) {
    int stdoutPipe[2];
    if (::pipe(stdoutPipe) != 0) {
        return "pipe failed";
    }
    int master = -1;
    int slave = -1;
    if (stderrIsTerminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return "openpty failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(stdoutPipe[1], STDOUT_FILENO);
        ::dup2(stderrIsTerminal ? slave : stdoutPipe[1], STDERR_FILENO);
        if (term) {
            ::setenv("TERM", term->c_str(), 1);
        } else {
            ::unsetenv("TERM");
        }
        ::execl(TERM_PROBE_PATH, TERM_PROBE_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(stdoutPipe[1]);
    std::string output;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(stdoutPipe[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(stdoutPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (master >= 0) {
        ::close(master);
        ::close(slave);
    }
    return output;
}

TEST(TerminalColours, DecidedByStandardErrorAndTerm) {
    const struct {
        std::optional<std::string> term;
        bool terminal;
        const char* expected;  // "<is_terminal_output> <length of the red sequence>"
    } cases[] = {
        {"xterm-256color", true, "1 5\n"}, {std::nullopt, true, "0 0\n"},      {"", true, "0 0\n"},
        {"dumb", true, "0 0\n"},           {"xterm-256color", false, "0 0\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runProbe(c.term, c.terminal), c.expected)
            << "TERM=" << c.term.value_or("<unset>") << " terminal=" << c.terminal;
    }
}

}  // namespace
