// Shared pieces of the module tests.
#include "AeTestSupport.h"

#include <cstdlib>
#include <sstream>

#include "AeTestPlatform.h"
#include "TestAnalyticsDestination.h"

namespace aetest {

namespace fs = std::filesystem;

// Supplies the bundle and log paths, takes the module's log apart into messages and levels, and
// starts the host for the module tests. The log readers open the file anew on each call, so they
// see what has been written up to then. ModuleFixture::start() has to come before
// globalDataBytes(), since it creates host_.
fs::path testBundle() {
    return FRINGELUX_AE_TEST_BUNDLE;
}

fs::path shippedBundle() {
    return FRINGELUX_AE_SHIPPED_BUNDLE;
}

fs::path logFile() {
    return userLogBase() / "Quorvane" / "com.qov.fringelux_AE.log";
}

fs::path defaultLogFile() {
    // Steps up past the file and its "Quorvane" folder to the base, then down into "Qov".
    return logFile().parent_path().parent_path() / "Qov" / "Unspecified.log";
}

std::string logText(const fs::path& file) {
    return testsupport::readFile(file);
}

std::vector<std::string> logMessages() {
    std::vector<std::string> messages;
    std::istringstream lines(logText());
    std::string line;
    while (std::getline(lines, line)) {
        // "[timestamp] [level] [thread id] message"
        std::size_t at = 0;
        // Skips three bracketed fields: "[t] [info] [7] done" gives "done". A line with fewer
        // fields is kept whole.
        for (int field = 0; field < 3 && at != std::string::npos; ++field) {
            at = line.find("] ", at);
            if (at != std::string::npos) {
                at += 2;
            }
        }
        messages.push_back(at != std::string::npos ? line.substr(at) : line);
    }
    return messages;
}

std::string levelOf(const std::string& message, const fs::path& file) {
    std::istringstream lines(logText(file));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t levelStart = line.find("] [");
        // A cheap test of the line's end; the exact comparison below then rejects longer messages
        // that merely end the same way.
        if (levelStart == std::string::npos || line.size() < message.size() ||
            line.compare(line.size() - message.size(), message.size(), message) != 0) {
            continue;
        }
        const std::size_t levelEnd = line.find(']', levelStart + 3);
        const std::size_t threadEnd = line.find("] ", levelEnd + 1);
        if (threadEnd != std::string::npos && line.substr(threadEnd + 2) == message) {
            return line.substr(levelStart + 3, levelEnd - levelStart - 3);
        }
    }
    return "";
}

void ModuleFixture::start(aehost::App app, const fs::path& bundle) {
    // Set before the module is loaded, so that its requests go to server_ from the start.
    testsupport::pointAnalyticsAt(kTestApiKey, server_.baseUrl());
    host_ = std::make_unique<aehost::Host>(app);
    host_->load(bundle);
}

std::vector<nlohmann::json> ModuleFixture::events(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const auto& request : server_.requests()) {
        // With exceptions off, a body that is not JSON gives a value that is no object, and it is
        // skipped.
        const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_object() && body.value("event", "") == event) {
            found.push_back(body);
        }
    }
    return found;
}

std::string ModuleFixture::globalDataBytes() {
    return host_->handles().bytes(host_->inData().global_data);
}

}  // namespace aetest
