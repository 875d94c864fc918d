// The two side files beside the crash report ("crash_metadata.txt", "crash_logfile.txt")
// and the log tail that goes with a report.
#include <cctype>
#include <climits>
#include <deque>
#include <fstream>
#include <string_view>

#include "CrashHandler.h"
#include "CrashPlatform.h"

namespace PostHog::CrashHandler {

namespace {

constexpr std::string_view kReportName = "pending_crash.txt";

// Calls `onLine` for every line of `text`; a last line without a line feed counts.
template <typename OnLine>
void forEachLine(std::string_view text, OnLine onLine) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        onLine(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

// Leading blanks, optional sign, decimal digits fitting 32 bits; false otherwise.
bool parseInt32(std::string_view text, std::int32_t& value) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    long long magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
        ++pos;
    }
    if (pos == start) {
        return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX || signedValue < INT_MIN) {
        return false;
    }
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

}  // namespace

std::string sideFilePath(const std::string& crashFilePath, const std::string& sideName,
                         const std::string& fallbackSuffix) {
    if (crashFilePath.empty()) {
        return {};
    }
    const std::size_t at = crashFilePath.rfind(kReportName);
    if (at == std::string::npos) {
        return crashFilePath + fallbackSuffix;
    }
    return crashFilePath.substr(0, at) + sideName;
}

std::string getMetadataFilePath() {
    return sideFilePath(crashFilePath(), "crash_metadata.txt", ".metadata");
}

std::string getLogFileConfigPath() {
    return sideFilePath(crashFilePath(), "crash_logfile.txt", ".logfile");
}

std::string formatMetadata(const Metadata& metadata) {
    std::string text;
    for (const auto& [key, value] : metadata.properties) {
        text += key;
        text += '=';
        for (const char c : value) {
            if (c == '\n') {
                text += "\\n";
            } else {
                text += c;
            }
        }
        text += '\n';
    }
    return text;
}

Metadata parseMetadata(const std::string& text) {
    Metadata metadata;
    forEachLine(text, [&](std::string_view line) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            return;
        }
        const std::string_view raw = line.substr(eq + 1);
        std::string value;
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
                value += '\n';
                ++i;
            } else {
                value += raw[i];
            }
        }
        metadata.properties.insert_or_assign(std::string(line.substr(0, eq)), std::move(value));
    });
    return metadata;
}

std::string formatLogFileConfig(const LogFileConfig& config) {
    return "path=" + config.path + "\nmaxLines=" + std::to_string(config.maxLines) + "\n";
}

LogFileConfig parseLogFileConfig(const std::string& text) {
    LogFileConfig config;
    forEachLine(text, [&](std::string_view line) {
        if (line.substr(0, 5) == "path=") {
            config.path = std::string(line.substr(5));
        } else if (line.substr(0, 9) == "maxLines=") {
            std::int32_t value = 0;
            config.maxLines = parseInt32(line.substr(9), value) ? value : 50;
        }
    });
    return config;
}

bool saveMetadata(const Metadata& metadata) {
    const std::string path = getMetadataFilePath();
    return !path.empty() && Internal::writeFileNoFollow(path, formatMetadata(metadata));
}

Metadata loadMetadata() {
    const std::string path = getMetadataFilePath();
    std::string text;
    if (path.empty() || !Internal::readFileNoFollow(path, text)) {
        return {};
    }
    return parseMetadata(text);
}

bool saveLogFileConfig(const LogFileConfig& config) {
    const std::string path = getLogFileConfigPath();
    return !path.empty() && Internal::writeFileNoFollow(path, formatLogFileConfig(config));
}

LogFileConfig loadLogFileConfig() {
    const std::string path = getLogFileConfigPath();
    std::string text;
    if (path.empty() || !Internal::readFileNoFollow(path, text)) {
        return {};
    }
    return parseLogFileConfig(text);
}

std::string readLastLines(const std::string& path, int maxLines) {
    std::ifstream in(path);
    if (!in) {
        return {};
    }
    std::deque<std::string> kept;
    const auto limit = static_cast<std::size_t>(maxLines > 0 ? maxLines : 0);
    std::string line;
    while (std::getline(in, line)) {
        if (limit == 0) {
            continue;
        }
        if (kept.size() == limit) {
            kept.pop_front();
        }
        kept.push_back(std::move(line));
    }
    std::string text;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i != 0) {
            text += '\n';
        }
        text += kept[i];
    }
    return text;
}

}  // namespace PostHog::CrashHandler
