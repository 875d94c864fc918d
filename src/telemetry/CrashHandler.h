#pragma once
// Crash capture and crash reports.
//
// `install` puts process-wide handlers in place once per process (the first folder wins):
// a POSIX signal handler for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL (on Windows the
// top-level exception filter) and a terminate handler. When the process dies they write the
// crash report file "pending_crash.txt" into the crash-reports folder and then hand over to
// what the host had installed before them (its signal actions or exception filter, and its
// terminate handler), so the process ends as it would have without them. The handlers are
// never uninstalled.
//
// The next start reads that file back (`loadPendingReport`), decides whether it concerns
// our own image (`hasAddressesFromOurModule`) and describes it (`generateCrashDescription`).
// Two side files beside the report hold what a report of this run should carry:
// "crash_metadata.txt" (properties, one "key=value" line each, line feeds in values written
// as backslash-n; when a value holds a backslash, a first line "#backslashes-escaped" and
// backslashes written as two, so every value reads back unchanged) and "crash_logfile.txt"
// ("path=" and "maxLines=" lines).
//
// Files in the crash folder are created and opened without following symbolic links, and
// read as regular files only, up to a bound that fits what their writers write (the log file a
// report quotes is read from its end), so no entry there can hold a start or exhaust memory.
// Nothing here takes a lock; `install` and the side-file writers are called under the
// analytics facade's lock and must not overlap.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace PostHog::CrashHandler {

// A report as read back; every field empty when its line is missing.
struct Report {
    std::string signal;
    std::string code;
    std::string faultAddr;
    std::string time;
    std::string details;  // the terminate message, or the frame lines each ended by '\n'
    std::string platform;
    std::string loadAddress;
    std::string moduleSize;
    std::string execPath;
};

struct Metadata {
    std::map<std::string, std::string> properties;
};

struct LogFileConfig {
    std::string path;
    std::int32_t maxLines = 50;
};

// Installs the handlers, keeping the signal actions and the terminate handler in place before
// (the handlers hand over to them after the report), and records the crash file path,
// executable path and the bounds of the image that holds this code. Always returns true;
// later calls change nothing.
bool install(const std::string& folder);

// "<per-user base>/<appName>/CrashReports", or "/tmp/<appName>/CrashReports" without HOME.
// The folder is not created.
std::string getDefaultCrashDir(const std::string& appName);

// Read bounds: a report (the handlers write at most 8 KiB; a terminate message may be longer),
// a side file, the tail of the quoted log file. A longer report is read up to the bound.
inline constexpr std::size_t kReportReadLimit = 64 * 1024;
inline constexpr std::size_t kSideFileReadLimit = 64 * 1024;
inline constexpr std::size_t kLogTailReadLimit = 64 * 1024;
// Most frames a crash event carries (the handlers write at most 64).
inline constexpr std::size_t kMaxEventFrames = 128;

// Reads the crash report file; no report when it does not open.
std::optional<Report> loadPendingReport();
// Reads a report file up to `kReportReadLimit` bytes; `cut` (when given) tells whether the
// file held more. No report when it does not open or is not a regular file.
std::optional<Report> loadReportFile(const std::string& path, bool* cut = nullptr);

// Parses a report text as the reader does (the file's content; exposed for tests and fuzzing).
Report parseReport(const std::string& text);

// True when the report is taken as our own: unknown bounds, or two addresses in `details`
// that lie inside [loadAddress, loadAddress + moduleSize).
bool hasAddressesFromOurModule(const Report& report);

// Human-readable description of the crash, sent as the exception's value.
std::string generateCrashDescription(const Report& report);

// The report's TIME text as UTC "%Y-%m-%dT%H:%M:%SZ", or the text unchanged when it holds
// no usable number.
std::string formatCrashTime(const std::string& timeText);

// Side files: paths derived from the crash file path (empty before `install`).
std::string getMetadataFilePath();
std::string getLogFileConfigPath();
// Side-file path for a given crash file path and side-file name ("crash_metadata.txt" with
// fallback suffix ".metadata", "crash_logfile.txt" with ".logfile").
std::string sideFilePath(const std::string& crashFilePath, const std::string& sideName,
                         const std::string& fallbackSuffix);

bool saveMetadata(const Metadata& metadata);
Metadata loadMetadata();
bool saveLogFileConfig(const LogFileConfig& config);
LogFileConfig loadLogFileConfig();
// The same readers for side files under another name (claimed with their report).
Metadata loadMetadata(const std::string& path);
LogFileConfig loadLogFileConfig(const std::string& path);

// Side-file text forms (what the save functions write and the load functions read).
std::string formatMetadata(const Metadata& metadata);
Metadata parseMetadata(const std::string& text);
std::string formatLogFileConfig(const LogFileConfig& config);
LogFileConfig parseLogFileConfig(const std::string& text);

// The last `maxLines` lines of a file joined by '\n' (no final line feed); empty when the
// file does not open, is not a regular file or `maxLines` <= 0. Only the last
// `kLogTailReadLimit` bytes are read; a line cut there is left out.
std::string readLastLines(const std::string& path, int maxLines);

// The crash file path in force (empty before `install`).
std::string crashFilePath();

namespace Internal {

inline constexpr std::size_t kPathCapacity = 512;
inline constexpr std::size_t kCrashBufferSize = 8192;

extern bool g_installed;
extern char g_execPath[kPathCapacity];
extern std::uintptr_t g_loadAddress;
extern std::uintptr_t g_moduleSize;
extern char g_crashFilePath[kPathCapacity];
extern char g_crashBuffer[kCrashBufferSize];
// Thread number (CrashPlatform.h) of the thread writing a crash report; 0 while none does.
extern std::atomic<long> g_reportOwner;

// Writes the terminate report, then runs the terminate handler that was in place before
// ours (abort when there was none or it returns).
[[noreturn]] void terminateHandler();
// Registers `terminateHandler`, keeping the previous handler for it.
void installTerminateHandler();

// Leading white space, an optional sign, then decimal digits up to the first other
// character. False when there is no digit or the number lies outside [minValue, maxValue]
// (minValue <= 0 <= maxValue). Shared by the readers of the report and the side files.
bool parseSignedDecimal(std::string_view text, long long minValue, long long maxValue, long long& value);

// Calls `onLine` for every line of `text`: lines end at a line feed, which is not part of
// the line, and a last line without one counts.
template <typename OnLine>
void forEachLine(std::string_view text, OnLine&& onLine) {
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

}  // namespace Internal
}  // namespace PostHog::CrashHandler

// The platform's own capture: the signal handler, or the Windows exception filter.
#include "CrashCapture.h"
