#pragma once
// Shared pieces of the module tests: the built bundles, a fixture that loads the tests' build of
// the module into an AE test host pointed at a loopback analytics server, the log file the module
// writes, and copies of the bundle that a test may break.
//
// Every test case runs in its own process (CTest), so the module is loaded fresh each time and its
// process-wide state (logger, analytics, GPU engine, the custom-interface flag) starts clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AeHost.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"

namespace aetest {

std::filesystem::path testBundle();
std::filesystem::path shippedBundle();

// A 47-character key of the published form.
inline constexpr const char* kTestApiKey = "phc_testKey0123456789abcdefghijklmnopqrstuvwxyz";
static_assert(std::char_traits<char>::length(kTestApiKey) == 47);

// The module's log file under the test HOME; before global set-up names it, the logger's default.
std::filesystem::path logFile();
std::filesystem::path defaultLogFile();
std::string logText(const std::filesystem::path& file = logFile());
// The message part of every line (after "[time] [level] [thread id] "), in order.
std::vector<std::string> logMessages();
// The level of the first line whose message is exactly `message` ("" when there is none).
std::string levelOf(const std::string& message, const std::filesystem::path& file = logFile());

// Runs a shell command; its standard output, and its exit status (-1 when it did not exit).
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

// A copy of the test bundle in `folder` (the module copied, Dawn linked, the resources copied),
// for tests that change its resources.
std::filesystem::path copyBundle(const std::filesystem::path& folder);

class ModuleFixture : public ::testing::Test {
protected:
    // Creates the host for `app`, points the module's analytics at the server and loads `bundle`.
    void start(aehost::App app, const std::filesystem::path& bundle = testBundle());

    aehost::Host& host() { return *host_; }

    // Bodies of the analytics requests received so far whose event is `event`.
    std::vector<nlohmann::json> events(const std::string& event) const;
    // The global data block the host holds, as GlobalData's bytes.
    std::string globalDataBytes();

    testsupport::LoopbackHttpServer server_;
    std::unique_ptr<aehost::Host> host_;
};

}  // namespace aetest
