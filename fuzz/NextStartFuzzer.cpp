// Fuzzes the whole next start over the crash folder: the report, the metadata and the log-path
// side files and the log they name go in, the client installs the handler, claims and reads
// them and builds the crash event, which goes to a sender that reaches nothing (a refused
// loopback port, and a quit that gives it no time) and so stays in the folder as a kept event.
//
// The input holds the four texts separated by NUL bytes: report, metadata, log-path lines
// (their "path=" lines are dropped: the path is always the log beside them) and the log. Every
// file lives in a folder of this process under the temporary folder, which is also HOME.
// Run with inputs of several MiB and a memory limit, so growth in memory or time shows.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "PostHogClient.h"

namespace fs = std::filesystem;

namespace {

fs::path g_folder;

void removeFolder() {
    std::error_code ignored;
    fs::remove_all(g_folder.parent_path(), ignored);
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Up to four parts of the input at NUL bytes; missing parts are empty.
std::vector<std::string_view> parts(std::string_view input) {
    std::vector<std::string_view> result;
    while (result.size() < 3) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos) {
            break;
        }
        result.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    result.push_back(input);
    result.resize(4);
    return result;
}

std::string logPathFile(std::string_view lines, const fs::path& log) {
    std::string text = "path=" + log.string() + "\n";
    std::size_t begin = 0;
    while (begin < lines.size()) {
        std::size_t end = lines.find('\n', begin);
        end = end == std::string_view::npos ? lines.size() : end + 1;
        const std::string_view line = lines.substr(begin, end - begin);
        if (line.substr(0, 5) != "path=") {
            text.append(line);
        }
        begin = end;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::string base = (fs::temp_directory_path() / "fringelux-next-start-fuzz-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) {
        std::abort();
    }
    g_folder = fs::path(base) / "reports";
    fs::create_directories(g_folder);
    ::setenv("HOME", base.c_str(), 1);  // the opt-out marker is looked for here, never in the real home
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(g_folder, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
    const auto input = parts(std::string_view(reinterpret_cast<const char*>(data), size));
    const fs::path log = g_folder / "host.log";
    writeFile(g_folder / "pending_crash.txt", input[0]);
    writeFile(g_folder / "crash_metadata.txt", input[1]);
    writeFile(g_folder / "crash_logfile.txt", logPathFile(input[2], log));
    writeFile(log, input[3]);

    PostHog::Config config;
    config.apiKey = "phc_fuzz";
    config.appName = "Fringelux";
    config.appVersion = "1.3.6";
    config.host = "http://127.0.0.1:0";
    config.distinctId = "fuzz";
    config.shutdownTimeoutMs = 0;
    {
        PostHog::Client client(config);
        client.initialize();
        client.installCrashHandler(g_folder.string());
        client.shutdown();
    }

    // The report was claimed and consumed; a kept event is a whole message.
    if (fs::exists(g_folder / "pending_crash.txt")) {
        std::abort();
    }
    for (const auto& entry : fs::directory_iterator(g_folder, ignored)) {
        if (entry.path().filename().string().find(".retry-") != std::string::npos) {
            const auto message = nlohmann::json::parse(readFile(entry.path()));
            if (message.at("event") != "$exception") {
                std::abort();
            }
        }
    }
    return 0;
}
