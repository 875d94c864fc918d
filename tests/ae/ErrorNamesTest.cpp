// The error names of the three families, with the colours a terminal gets and without them.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ErrorNames.h"
#include "Logger.h"

namespace {

using fringelux::ae::GetErr;
using fringelux::ae::GetPfErr;

// Objects at namespace scope are initialised in the order they are defined, so ESC has to stay
// above the four strings built from it.
const std::string ESC = "\x1b";
const std::string kRed = ESC + "[31m";
const std::string kGray = ESC + "[90m";
const std::string kYellow = ESC + "[33m";
const std::string kReset = ESC + "[0m";

struct NameCase {
    int code;
    std::string plain;    // with the colour texts empty (not a terminal)
    std::string colored;  // on a colour terminal
};

// The coloured text for a decimal code: with the escapes taken out, family("PF_Err_NONE", "0")
// reads "PF_Err_NONE (0)". Rows with a quoted four-byte code or an unknown name are spelled out in
// the table because their pieces differ.
std::string family(const std::string& name, const std::string& code) {
    return kRed + name + kReset + kGray + " (" + kYellow + code + kGray + ")" + kReset;
}

const std::vector<NameCase>& cases() {
    // A code shown as text is its four bytes, highest first: 0x53214664 is 53 21 46 64, so S!Fd,
    // and -148 is 0xFFFFFF6C, so three ff bytes and 6c.
    static const std::vector<NameCase> table = {
        {0, "PF_Err_NONE (0)", family("PF_Err_NONE", "0")},
        {4, "PF_Err_OUT_OF_MEMORY (4)", family("PF_Err_OUT_OF_MEMORY", "4")},
        {13, "A_Err_MISSING_SUITE (13)", family("A_Err_MISSING_SUITE", "13")},
        {24, "A_Err_EFFECT_APPLY_FATAL (24)", family("A_Err_EFFECT_APPLY_FATAL", "24")},
        {517, "PF_Interrupt_CANCEL (517)", family("PF_Interrupt_CANCEL", "517")},
        {516, "PF_Err_BAD_CALLBACK_PARAM (516)", family("PF_Err_BAD_CALLBACK_PARAM", "516")},
        {0x53214664, "kSPSuiteNotFoundError ('S!Fd')",
         kRed + "kSPSuiteNotFoundError" + kReset + kGray + " ('" + kYellow + "S!Fd" + kGray + "')" + kReset},
        {-148, "kSPOutOfMemoryError ('\xff\xff\xff\x6c')",
         kRed + "kSPOutOfMemoryError" + kReset + kGray + " ('" + kYellow + "\xff\xff\xff\x6c" + kGray + "')" +
             kReset},
        {0x73746F70, "kASUserCanceledError ('stop')",
         kRed + "kASUserCanceledError" + kReset + kGray + " ('" + kYellow + "stop" + kGray + "')" + kReset},
        // Not in any table: no reset between the word and the gray.
        {99, "UNKNOWN_ERROR (99)",
         kRed + "UNKNOWN_ERROR" + kGray + " (" + kYellow + "99" + kGray + ")" + kReset},
        {-1, "UNKNOWN_ERROR (-1)",
         kRed + "UNKNOWN_ERROR" + kGray + " (" + kYellow + "-1" + kGray + ")" + kReset},
        {-149, "UNKNOWN_ERROR (-149)",
         kRed + "UNKNOWN_ERROR" + kGray + " (" + kYellow + "-149" + kGray + ")" + kReset},
    };
    return table;
}

TEST(ErrorNames, name_each_family_without_colours_off_a_terminal) {
    // The plain texts hold only while standard error is no terminal, so the test stops here
    // instead of failing row after row.
    ASSERT_FALSE(logger::detail::is_terminal_output())
        << "the tests' standard error is not a colour terminal";
    for (const auto& c : cases()) {
        EXPECT_EQ(GetErr(c.code), c.plain) << c.code;
    }
    EXPECT_EQ(GetPfErr(99), "PF_Err?UNKNOWN (99)");
    EXPECT_EQ(fringelux::ae::GetAErr(512), "A_Err?UNKNOWN (512)");
    // The explicit length 4 keeps the leading zero bytes of code 7; built from the pointer alone,
    // the string would end at the first of them.
    EXPECT_EQ(fringelux::ae::GetSpErr(7), "SPErr?UNKNOWN ('" + std::string("\0\0\0\x07", 4) + "')");
}

// Runs the probe with standard error on a pseudo-terminal and TERM set; its standard output.
std::string namesOnATerminal(const std::vector<std::string>& codes) {
    int out[2];
    int master = -1;
    int slave = -1;
    // The text returned on failure matches no expected output, so the calling test fails and shows
    // it.
    if (::pipe(out) != 0 || ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return "no pipe or terminal";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::setenv("TERM", "xterm-256color", 1);
        std::vector<char*> argv{const_cast<char*>(ERROR_NAMES_PROBE)};
        for (const auto& code : codes) {
            argv.push_back(const_cast<char*>(code.c_str()));
        }
        // execv needs a null pointer at the end and returns only if it failed; _exit then ends the
        // child without running the test process's exit handlers.
        argv.push_back(nullptr);
        ::execv(ERROR_NAMES_PROBE, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[256];
    ssize_t n = 0;
    // read reports the end only once all write ends are closed, which is why the parent closed its
    // own out[1] first; otherwise this loop would wait forever.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // The child is waited for after the pipe is drained, since a child blocked on a full pipe
    // would not end.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    ::close(slave);
    return output;
}

TEST(ErrorNames, carry_the_terminal_colours_on_a_terminal) {
    std::vector<std::string> codes;
    std::string expected;
    for (const auto& c : cases()) {
        codes.push_back(std::to_string(c.code));
        expected += c.colored + "\n";
    }
    EXPECT_EQ(namesOnATerminal(codes), expected);
}

}  // namespace
