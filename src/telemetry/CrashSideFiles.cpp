// The two side files beside the crash report ("crash_metadata.txt", "crash_logfile.txt")
// and the log tail that goes with a report.
#include <cstdint>
#include <optional>
#include <string_view>

#include "CrashHandler.h"
#include "CrashPlatform.h"

namespace PostHog::CrashHandler {

namespace {

constexpr std::string_view kReportName = "pending_crash.txt";

// A side file's text; nothing when its path is empty (no handler installed) or it does not open.
std::optional<std::string> readSideFile(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    auto text = Internal::readFileNoFollow(path, kSideFileReadLimit);
    if (!text) {
        return std::nullopt;
    }
    if (text->cut) {
        // The last line may be cut: only whole lines count.
        const std::size_t end = text->bytes.rfind('\n');
        text->bytes.resize(end == std::string::npos ? 0 : end + 1);
    }
    return std::move(text->bytes);
}

// False when the path is empty or the file does not open for writing.
bool writeSideFile(const std::string& path, const std::string& text) {
    return !path.empty() && Internal::writeTextFileNoFollow(path, text);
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

// Metadata values escape a line feed as backslash-n. Files of earlier versions escaped
// nothing else, so a value holding a backslash followed by n came back with a line feed. A
// file whose values hold any backslash now starts with this line (no "=", so readers skip it
// like any such line) and escapes backslashes as two; a file without it reads as before.
constexpr std::string_view kEscapedBackslashesLine = "#backslashes-escaped";

std::string formatMetadata(const Metadata& metadata) {
    bool escapeBackslashes = false;
    for (const auto& entry : metadata.properties) {
        escapeBackslashes = escapeBackslashes || entry.second.find('\\') != std::string::npos;
    }
    std::string text;
    if (escapeBackslashes) {
        text.append(kEscapedBackslashesLine).push_back('\n');
    }
    for (const auto& [key, value] : metadata.properties) {
        text += key;
        text += '=';
        for (const char c : value) {
            if (c == '\n') {
                text += "\\n";
            } else if (c == '\\' && escapeBackslashes) {
                text += "\\\\";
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
    const bool escapedBackslashes =
        std::string_view(text).substr(0, text.find('\n')) == kEscapedBackslashesLine;
    Internal::forEachLine(text, [&](std::string_view line) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            return;
        }
        const std::string_view raw = line.substr(eq + 1);
        std::string value;
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
            if (raw[i] == '\\' && next == 'n') {
                value += '\n';
                ++i;
            } else if (raw[i] == '\\' && next == '\\' && escapedBackslashes) {
                value += '\\';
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
    Internal::forEachLine(text, [&](std::string_view line) {
        if (line.substr(0, 5) == "path=") {
            config.path = std::string(line.substr(5));
        } else if (line.substr(0, 9) == "maxLines=") {
            long long value = 0;
            config.maxLines = Internal::parseSignedDecimal(line.substr(9), INT32_MIN, INT32_MAX, value)
                                  ? static_cast<std::int32_t>(value)
                                  : 50;
        }
    });
    return config;
}

bool saveMetadata(const Metadata& metadata) {
    return writeSideFile(getMetadataFilePath(), formatMetadata(metadata));
}

Metadata loadMetadata() {
    return loadMetadata(getMetadataFilePath());
}

Metadata loadMetadata(const std::string& path) {
    const auto text = readSideFile(path);
    return text ? parseMetadata(*text) : Metadata{};
}

bool saveLogFileConfig(const LogFileConfig& config) {
    return writeSideFile(getLogFileConfigPath(), formatLogFileConfig(config));
}

LogFileConfig loadLogFileConfig() {
    return loadLogFileConfig(getLogFileConfigPath());
}

LogFileConfig loadLogFileConfig(const std::string& path) {
    const auto text = readSideFile(path);
    return text ? parseLogFileConfig(*text) : LogFileConfig{};
}

std::string readLastLines(const std::string& path, int maxLines) {
    if (maxLines <= 0) {
        return {};
    }
    const auto tail = Internal::readFileNoFollow(path, kLogTailReadLimit, Internal::FilePart::kTail);
    if (!tail) {
        return {};
    }
    std::string_view text(tail->bytes);
    if (tail->cut) {
        // The first line read may have begun before the part read: it is left out.
        const std::size_t firstEnd = text.find('\n');
        text.remove_prefix(firstEnd == std::string_view::npos ? text.size() : firstEnd + 1);
    }
    // A final line feed ends the last line; it opens no further one.
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    // The kept lines begin after the `maxLines`-th line feed from the end (or at the start).
    std::size_t begin = 0;
    std::size_t searchEnd = text.size();
    for (int kept = 0; kept < maxLines; ++kept) {
        const std::size_t feed = searchEnd == 0 ? std::string_view::npos : text.rfind('\n', searchEnd - 1);
        if (feed == std::string_view::npos) {
            begin = 0;
            break;
        }
        begin = feed + 1;
        searchEnd = feed;
    }
    return std::string(text.substr(begin));
}

}  // namespace PostHog::CrashHandler
