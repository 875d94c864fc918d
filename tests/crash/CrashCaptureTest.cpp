// Real crashes in child processes: each child installs the handler, dies, and leaves a
// report that is checked from the file, line by line, together with the wait status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CrashHandler.h"
#include "ReportText.h"
#include "TempDir.h"

namespace {

using crashtest::childProgram;
using crashtest::runChild;
using crashtest::splitLines;

// A fresh temporary HOME for the child, and the crash folder it is told to use.
class ChildHome : public ::testing::Test {
protected:
    crashtest::ChildResult crashChild(const std::vector<std::string>& args) const {
        return runChild(childProgram(), args, home_.path());
    }
    std::string reportText() const { return testsupport::readFile(folder_ / "pending_crash.txt"); }

    testsupport::TempDir home_{"crash-home"};
    std::filesystem::path folder_ = home_.path() / "reports";
};

struct SignalCase {
    const char* mode;
    int signal;
    const char* signalName;
    bool faultAddr;
    const char* code;       // expected CODE value; nullptr when any decimal is fine
    const char* faultText;  // expected FAULT_ADDR value; nullptr when any
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.mode;
}

class SignalCrash : public ChildHome, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalCrash, dies_of_its_signal_and_leaves_a_well_formed_report) {
    const SignalCase& c = GetParam();
    const auto result = crashChild({c.mode, folder_.string()});
    ASSERT_TRUE(result.signaled()) << "status " << result.status;
    EXPECT_EQ(result.termSignal(), c.signal);

    const std::string text = reportText();
    EXPECT_EQ(crashtest::signalReportProblem(text, c.signalName, c.faultAddr), "") << text;
    const auto lines = splitLines(text);
    ASSERT_GE(lines.size(), 8U);
    if (c.code != nullptr) {
        EXPECT_EQ(lines[1], std::string("CODE: ") + c.code);
    }
    if (c.faultText != nullptr) {
        EXPECT_EQ(lines[2], std::string("FAULT_ADDR: ") + c.faultText);
    }
    // The first frame is the handler's own, so at least one frame lies in our image.
    EXPECT_GE(crashtest::framesInsideModule(text), 1) << text;
    const std::string execLine = "EXEC_PATH: " + std::filesystem::canonical(childProgram()).string();
    EXPECT_NE(text.find("\n" + execLine + "\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalCrash,
    ::testing::Values(SignalCase{"segv-null", SIGSEGV, "SIGSEGV", false, "1", nullptr},
                      SignalCase{"segv-16", SIGSEGV, "SIGSEGV", true, "1", "0x10"},
                      SignalCase{"abort", SIGABRT, "SIGABRT", false, "-6", nullptr},
                      SignalCase{"bus", SIGBUS, "SIGBUS", true, "2", nullptr},
                      SignalCase{"fpe", SIGFPE, "SIGFPE", true, "1", nullptr},
                      SignalCase{"ill", SIGILL, "SIGILL", true, "2", nullptr},
                      // abort() at the end of the terminate handler raises SIGABRT, whose
                      // report replaces the terminate report.
                      SignalCase{"terminate", SIGABRT, "SIGABRT", false, "-6", nullptr},
                      SignalCase{"terminate-exception", SIGABRT, "SIGABRT", false, "-6", nullptr},
                      SignalCase{"terminate-int", SIGABRT, "SIGABRT", false, "-6", nullptr}),
    [](const auto& param) {
        std::string name = param.param.mode;
        for (char& ch : name) {
            if (ch == '-') {
                ch = '_';
            }
        }
        return name;
    });

struct TerminateCase {
    const char* mode;
    const char* message;
};

void PrintTo(const TerminateCase& c, std::ostream* os) {
    *os << c.mode;
}

class TerminateReport : public ChildHome, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(TerminateReport, writes_the_message_lines_when_abort_is_not_caught) {
    const TerminateCase& c = GetParam();
    const auto result = crashChild({c.mode, folder_.string(), "--keep-terminate-report"});
    ASSERT_TRUE(result.signaled());
    EXPECT_EQ(result.termSignal(), SIGABRT);

    const std::string text = reportText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto lines = splitLines(text);
    ASSERT_EQ(lines.size(), 6U) << text;
    EXPECT_EQ(lines[0], "SIGNAL: TERMINATE");
    EXPECT_EQ(lines[1].substr(0, 6), "TIME: ");
    EXPECT_TRUE(crashtest::isDecimal(lines[1].substr(6)));
    EXPECT_EQ(lines[2].substr(0, 11), "LOAD_ADDR: ");
    EXPECT_TRUE(crashtest::isCanonicalHex(lines[2].substr(11)));
    EXPECT_NE(lines[2], "LOAD_ADDR: 0x0");
    EXPECT_EQ(lines[3].substr(0, 13), "MODULE_SIZE: ");
    EXPECT_TRUE(crashtest::isCanonicalHex(lines[3].substr(13)));
    EXPECT_NE(lines[3], "MODULE_SIZE: 0x0");
    EXPECT_EQ(lines[4], "EXEC_PATH: " + std::filesystem::canonical(childProgram()).string());
    EXPECT_EQ(lines[5], std::string("MESSAGE: ") + c.message);
}

INSTANTIATE_TEST_SUITE_P(Terminate, TerminateReport,
                         ::testing::Values(TerminateCase{"terminate", "std::terminate called"},
                                           TerminateCase{"terminate-exception", "render state lost"},
                                           TerminateCase{"terminate-int", "Unknown exception"}),
                         [](const auto& param) { return std::to_string(param.index); });

using CrashInstall = ChildHome;

TEST_F(CrashInstall, second_install_keeps_the_first_folder) {
    const auto first = home_.path() / "first";
    const auto second = home_.path() / "second";

    const auto result = crashChild({"segv-16", first.string(), second.string()});
    ASSERT_TRUE(result.signaled());
    EXPECT_EQ(result.termSignal(), SIGSEGV);
    EXPECT_TRUE(std::filesystem::exists(first / "pending_crash.txt"));
    EXPECT_FALSE(std::filesystem::exists(second / "pending_crash.txt"));
}

TEST_F(CrashInstall, a_planted_symbolic_link_is_not_followed) {
    std::filesystem::create_directories(folder_);
    const auto victim = home_.path() / "victim.txt";
    testsupport::writeFile(victim, "keep me");
    std::filesystem::create_symlink(victim, folder_ / "pending_crash.txt");

    const auto result = crashChild({"segv-16", folder_.string()});
    ASSERT_TRUE(result.signaled());
    EXPECT_EQ(result.termSignal(), SIGSEGV);
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
}

TEST_F(CrashInstall, an_unwritable_folder_still_ends_with_the_signal) {
    const auto folder = home_.path() / "missing-parent" / "reports";

    const auto result = crashChild({"segv-null", folder.string()});
    ASSERT_TRUE(result.signaled());
    EXPECT_EQ(result.termSignal(), SIGSEGV);
    EXPECT_FALSE(std::filesystem::exists(folder / "pending_crash.txt"));
}

}  // namespace

namespace {

// The handler lives in a shared library loaded by a host: a fault in the library's code is
// ours, a fault in the host's code is not (only the handler's own frame lies in the library).
TEST(CrashInPlugin, counts_as_ours_only_when_the_plugin_faulted) {
    struct Case {
        const char* mode;
        bool ours;
    };
    for (const Case c : {Case{"plugin-fault", true}, Case{"host-fault", false}}) {
        SCOPED_TRACE(c.mode);
        testsupport::TempDir home("crash-home");
        const auto folder = home.path() / "reports";
        const auto result = runChild(crashtest::hostProgram(), {c.mode, folder.string()}, home.path());
        ASSERT_TRUE(result.signaled());
        EXPECT_EQ(result.termSignal(), SIGSEGV);

        const std::string text = testsupport::readFile(folder / "pending_crash.txt");
        ASSERT_EQ(crashtest::signalReportProblem(text, "SIGSEGV", true), "") << text;
        const auto report = PostHog::CrashHandler::parseReport(text);
        EXPECT_EQ(PostHog::CrashHandler::hasAddressesFromOurModule(report), c.ours) << text;
        EXPECT_EQ(crashtest::framesInsideModule(text) >= 2, c.ours) << text;
        EXPECT_NE(
            text.find("EXEC_PATH: " + std::filesystem::canonical(crashtest::hostProgram()).string() + "\n"),
            std::string::npos);
    }
}

// A host may unload the plug-in (an OpenFX host does after scanning it) while the handlers
// stay installed: a later fault in the host still finds the handler's code, which writes the
// report and hands the signal to the host's own handler.
TEST(CrashInPlugin, an_unloaded_plugin_still_reports_and_chains_to_the_host) {
    testsupport::TempDir home("crash-home");
    const auto folder = home.path() / "reports";
    const auto result =
        runChild(crashtest::unloadHostProgram(), {crashtest::pluginModule(), folder.string()}, home.path());
    ASSERT_TRUE(result.exited()) << "status " << result.status;
    EXPECT_EQ(result.exitCode(), 42);
    EXPECT_EQ(testsupport::readFile(folder / "host_mark.txt"), "host 11\n");
    const std::string text = testsupport::readFile(folder / "pending_crash.txt");
    EXPECT_EQ(crashtest::signalReportProblem(text, "SIGSEGV", true), "") << text;
}

}  // namespace

namespace {

TEST_F(CrashInstall, a_planted_fifo_neither_blocks_the_crash_nor_the_next_start) {
    std::filesystem::create_directories(folder_);
    const auto fifo = folder_ / "pending_crash.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const auto result = crashChild({"segv-16", folder_.string()});
    ASSERT_TRUE(result.signaled());
    EXPECT_EQ(result.termSignal(), SIGSEGV);
}

}  // namespace

namespace {

// A host that handles fatal signals or std::terminate itself (to save the user's work, or to
// report its own crashes) installed its handlers before ours: after our report is written,
// its handler still runs and decides how the process ends.
struct HostCase {
    const char* mode;
    const char* host;
    int exitCode;        // the host handler's own exit code; 0 when the process dies of `signal`
    int signal;          // the signal it dies of when exitCode is 0
    const char* mark;    // what the host handler wrote; nullptr when it must not run
    const char* report;  // the report's SIGNAL value
};

void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.mode << " " << c.host;
}

class HostHandler : public ChildHome, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostHandler, runs_after_the_report_as_it_was_installed) {
    const HostCase& c = GetParam();
    const auto result = crashChild({c.mode, folder_.string(), std::string("--host=") + c.host});
    if (c.exitCode != 0) {
        ASSERT_TRUE(result.exited()) << "status " << result.status;
        EXPECT_EQ(result.exitCode(), c.exitCode);
    } else {
        ASSERT_TRUE(result.signaled()) << "status " << result.status;
        EXPECT_EQ(result.termSignal(), c.signal);
    }

    const auto mark = folder_ / "host_mark.txt";
    if (c.mark != nullptr) {
        EXPECT_EQ(testsupport::readFile(mark), c.mark);
    } else {
        EXPECT_FALSE(std::filesystem::exists(mark));
    }
    const std::string text = reportText();
    if (std::string(c.report) == "TERMINATE") {
        EXPECT_EQ(PostHog::CrashHandler::parseReport(text).signal, "TERMINATE") << text;
        EXPECT_EQ(PostHog::CrashHandler::parseReport(text).details, "render state lost") << text;
    } else {
        EXPECT_EQ(crashtest::signalReportProblem(text, c.report, std::string(c.mode) == "segv-16"), "")
            << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostHandler,
    ::testing::Values(
        // The three-argument handler gets the signal's own information (the fault address).
        HostCase{"segv-16", "siginfo", 42, 0, "siginfo 11 addr 0x10\n", "SIGSEGV"},
        HostCase{"abort", "siginfo", 42, 0, "siginfo 6 sent\n", "SIGABRT"},
        HostCase{"segv-16", "plain", 42, 0, "plain 11\n", "SIGSEGV"},
        HostCase{"abort", "plain", 42, 0, "plain 6\n", "SIGABRT"},
        // A handler that resets its signal and returns: the fault repeats, or abort goes on,
        // and the default action ends the process.
        HostCase{"segv-16", "returns", 0, SIGSEGV, "returns 11\n", "SIGSEGV"},
        HostCase{"abort", "returns", 0, SIGABRT, "returns 6\n", "SIGABRT"},
        // Ignored signals get the default action's ending, as without a host handler.
        HostCase{"segv-16", "ignore", 0, SIGSEGV, nullptr, "SIGSEGV"},
        HostCase{"abort", "ignore", 0, SIGABRT, nullptr, "SIGABRT"},
        HostCase{"terminate-exception", "terminate", 43, 0, "terminate 0\n", "TERMINATE"}),
    [](const auto& param) {
        std::string name = std::string(param.param.mode) + "_" + param.param.host;
        for (char& ch : name) {
            if (ch == '-') {
                ch = '_';
            }
        }
        return name;
    });

}  // namespace
