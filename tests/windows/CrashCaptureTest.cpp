// Crash capture on Windows, with real failures in a child process: the stand-in host loads the
// stand-in plug-in DLL (which carries the handler) and then faults or terminates. The report it
// leaves is read back here, and the next start sends it to the loopback server.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../telemetry/ClientFixture.h"
#include "CrashHandler.h"
#include "LoopbackHttpServer.h"
#include "PostHogClient.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace ch = PostHog::CrashHandler;

// Each test starts the host with a mode and the fixture's reports folder, waits for it to end,
// compares the exit code, and then reads pending_crash.txt from that folder. Format checks work on
// the raw text, through lineValue and regular expressions, while field and ownership checks go
// through the handler's own parseReport. The last test also starts a client in this process on the
// folder the child used, and looks at what reaches the server.
constexpr DWORD kHostFilterExitCode = 0x0E11;  // what the host's own filter ends the process with

// The stand-in host, built beside this program.
std::string hostProgram() {
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    return (fs::path(self).parent_path() / "crash_host_win.exe").string();
}

// Runs the stand-in host with `args`; its exit code.
DWORD runHost(const std::vector<std::string>& args) {
    std::string command = "\"" + hostProgram() + "\"";
    for (const auto& arg : args) {
        // Each argument is quoted so that a folder with spaces stays one argument. Nothing is
        // escaped, so an argument must not contain a quote or end in a backslash.
        command += " \"" + arg + "\"";
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a non-const buffer, and the copied range carries no terminator, so one
    // is added.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process) == FALSE) {
        ADD_FAILURE() << "CreateProcessA failed for " << command << ": " << ::GetLastError();
        // No test expects exit code 0, so the caller's own comparison fails as well.
        return 0;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

// Accepts digits with or without the 0x prefix. Empty text makes stoull throw, so a missing report
// line ends the test.
std::uint64_t hexValue(const std::string& text) {
    return std::stoull(text, nullptr, 16);
}

// The value of the "<key>: " line, or "" when there is none.
std::string lineValue(const std::string& text, const std::string& key) {
    const auto at = text.find(key + ": ");
    if (at == std::string::npos) {
        return {};
    }
    const auto begin = at + key.size() + 2;
    // Stops at either line-end character, so both report formats work. For "CODE: 0xC0000005" at
    // position 0, begin is 0 + 4 + 2 = 6. Without a line end the count is huge and substr stops at
    // the end of the text.
    return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

class WindowsCrash : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.path() / "reports";
        fs::create_directories(folder_);
    }

    fs::path reportFile() const { return folder_ / "pending_crash.txt"; }
    std::string report() const { return testsupport::readFile(reportFile()); }

    testsupport::TempDir dir_{"windows-crash"};
    // A subfolder, so that the host filter's marker file can lie beside the reports and not among
    // them.
    fs::path folder_;
};

TEST_F(WindowsCrash, an_access_violation_in_the_plugin_leaves_the_exception_report) {
    EXPECT_EQ(runHost({"plugin-fault", folder_.string()}), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    const std::string text = report();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("SIGNAL: EXCEPTION\nCODE: 0xC0000005\nFAULT_ADDR: 0x", 0), 0U) << text;

    const std::string fault = lineValue(text, "FAULT_ADDR");
    // Fatal on a mismatch, because the value is put into later patterns and converted by hexValue.
    // Hex digits are plain characters in a regular expression and need no escaping.
    ASSERT_TRUE(std::regex_match(fault, std::regex("0x[0-9A-F]{16}"))) << fault;
    EXPECT_NE(text.find("\nSTACKTRACE:\n  Exception at: " + fault + "\n"), std::string::npos) << text;
    EXPECT_TRUE(lineValue(text, "EXEC_PATH").ends_with("crash_host_win.exe")) << text;

    // The fault and the filter's own frame lie inside the plug-in DLL's bounds.
    const std::uint64_t load = hexValue(lineValue(text, "LOAD_ADDR"));
    const std::uint64_t size = hexValue(lineValue(text, "MODULE_SIZE"));
    ASSERT_GT(size, 0U);
    // The DLL lies above 4 GiB: the load address keeps all its digits.
    EXPECT_GT(load, 0xFFFFFFFFULL) << lineValue(text, "LOAD_ADDR");
    // The lower bound is tested first, so the unsigned subtraction cannot wrap. The end is
    // exclusive: with size 0x1000, load + 0xFFF is inside and load + 0x1000 is not.
    const auto inside = [&](std::uint64_t address) { return address >= load && address - load < size; };
    // The reported address is that of the faulting code, not of the memory it touched:
    // crashplugin_fault writes to address 16, far below the module.
    EXPECT_TRUE(inside(hexValue(fault)));
    // Skips 16 characters of label, 18 of address (0x and 16 digits) and the line feed, 35 in all,
    // so the next address found belongs to the first frame.
    const auto frames = text.substr(text.find("  Exception at: ") + 35);
    std::smatch first;
    ASSERT_TRUE(std::regex_search(frames, first, std::regex("0x([0-9A-F]{16})"))) << frames;
    EXPECT_TRUE(inside(hexValue(first[1].str()))) << frames;

    // Symbols from the debug information: the filter and the faulting function, with lines.
    EXPECT_TRUE(
        std::regex_search(text, std::regex("\n  (PostHog::CrashHandler::Internal::)?unhandledExceptionFilter "
                                           "\\(CrashCapture\\.cpp:[0-9]+\\) \\[0x[0-9A-F]{16}\\]\n")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\n  crashplugin_fault \\(CrashPluginWin\\.cpp:[0-9]+\\) "
                                                   "\\[" +
                                                   fault + "\\]\n")))
        << text;
    // Every frame line has one of the three forms.
    const std::regex frameLine("  (0x[0-9A-F]{16}|\\S.* \\[0x[0-9A-F]{16}\\])");
    std::size_t begin = text.find("  Exception at: ");
    begin = text.find('\n', begin) + 1;
    for (std::size_t end; begin < text.size(); begin = end + 1) {
        end = text.find('\n', begin);
        // Must be fatal: npos + 1 wraps to 0, and the loop would start over from the beginning of
        // the text.
        ASSERT_NE(end, std::string::npos) << "the last frame line ends with a line feed";
        EXPECT_TRUE(std::regex_match(text.substr(begin, end - begin), frameLine))
            << text.substr(begin, end - begin);
    }
    EXPECT_TRUE(ch::hasAddressesFromOurModule(ch::parseReport(text)));
}

// The unhandled-exception filter serves the whole process, so a host fault is reported too. Whose
// crash it was is decided afterwards from the addresses.
TEST_F(WindowsCrash, a_fault_in_the_host_leaves_a_report_that_is_not_ours) {
    EXPECT_EQ(runHost({"host-fault", folder_.string()}), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    const auto parsed = ch::parseReport(report());
    EXPECT_EQ(parsed.signal, "EXCEPTION");
    // Only the filter's own frame lies inside the plug-in: one address is not enough.
    EXPECT_FALSE(ch::hasAddressesFromOurModule(parsed)) << parsed.details;
}

TEST_F(WindowsCrash, the_plugin_stays_loaded_for_its_filter_after_the_host_frees_it) {
    // If the DLL were gone after FreeLibrary, the host would return 5 without faulting, so this
    // code also shows that the module was still loaded.
    EXPECT_EQ(runHost({"unload-host-fault", folder_.string()}),
              static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(ch::parseReport(report()).code, "0xC0000005");
}

TEST_F(WindowsCrash, the_host_filter_installed_before_the_plugin_runs_after_the_report) {
    const fs::path marker = dir_.path() / "host-filter.txt";
    // Windows keeps one such filter per process and the plug-in's is installed later. The host's
    // exit code can appear only if the handler passes the exception on to the earlier filter.
    EXPECT_EQ(runHost({"host-filter", folder_.string(), marker.string()}), kHostFilterExitCode);
    EXPECT_EQ(testsupport::readFile(marker), "host filter ran for 0xC0000005, report present\n");
    EXPECT_EQ(ch::parseReport(report()).code, "0xC0000005");
}

// The mode serves as the host's argument and as the source of the test name. The message goes into
// a regular expression unescaped, so it must hold no special characters.
struct TerminateCase {
    const char* mode;
    const char* message;
};

class WindowsTerminate : public WindowsCrash, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(WindowsTerminate, writes_the_terminate_report_with_text_mode_line_ends) {
    EXPECT_EQ(runHost({GetParam().mode, folder_.string()}), 3U);  // abort's exit code
    const std::string text = report();
    // The whole text must match, so an extra line fails. Unlike the exception report, this one has
    // lower-case hex digits of no fixed width and ends its lines with CR LF.
    const std::regex expected(
        "SIGNAL: TERMINATE\r\nTIME: [0-9]+\r\nLOAD_ADDR: 0x[0-9a-f]+\r\nMODULE_SIZE: 0x[0-9a-f]+\r\n"
        "EXEC_PATH: [^\r\n]*crash_host_win\\.exe\r\nMESSAGE: " +
        std::string(GetParam().message) + "\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // The reader's text-mode read gives plain fields.
    const auto parsed = ch::parseReport([&] {
        std::string bytes;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Drops a CR only when an LF follows, so "A\r\nB" becomes "A\nB" and a lone CR stays.
            // The length test comes before the look ahead.
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                bytes += text[i];
            }
        }
        return bytes;
    }());
    EXPECT_EQ(parsed.signal, "TERMINATE");
    EXPECT_EQ(parsed.details, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsTerminate,
                         ::testing::Values(TerminateCase{"terminate-none", "std::terminate called"},
                                           TerminateCase{"terminate-exception", "render state lost"},
                                           TerminateCase{"terminate-int", "Unknown exception"}),
                         [](const auto& param) {
                             std::string name = param.param.mode;
                             // Test names may not contain a hyphen, so "terminate-none" becomes
                             // "terminate_none".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(WindowsCrash, the_next_start_sends_the_access_violation_with_its_address) {
    ASSERT_EQ(runHost({"plugin-fault", folder_.string()}), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    // Read now, because the report file is gone once the client has started.
    const std::string fault = lineValue(report(), "FAULT_ADDR");

    testsupport::LoopbackHttpServer server;
    {
        // The inner block ends the client's life before the file and the requests are examined,
        // while the server outlives it.
        PostHog::Client client(telemetrytest::configFor(server));
        ::testing::internal::CaptureStdout();
        client.initialize();
        client.installCrashHandler(folder_.string());
        client.shutdown();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("[PostHog] Found crash report from our module: EXCEPTION"), std::string::npos)
            << out;
    }
    EXPECT_FALSE(fs::exists(reportFile()));

    const auto requests = server.requests();
    const auto crash = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
        // The closing quote matters: it keeps the search from matching the "$exception_list" key.
        return request.body.find("\"$exception\"") != std::string::npos;
    });
    ASSERT_NE(crash, requests.end());
    const auto body = nlohmann::json::parse(crash->body);
    const auto& exception = body["properties"]["$exception_list"][0];
    EXPECT_EQ(exception["type"], "EXCEPTION");
    EXPECT_EQ(exception["value"], "Access Violation at address " + fault);
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
}

}  // namespace
