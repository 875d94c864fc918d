#include "Logger.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

namespace logger {

stream_logger::~stream_logger() {
    try {
        const std::string text = stream_.str();
        if (!text.empty()) {
            detail::write_line(level_, text);
        }
    } catch (...) {
        // Ending a statement never throws; a line that cannot be written is lost.
    }
}

void set_log_base(const std::string& base) {
    std::lock_guard<std::mutex> lock(detail::settings_mutex());
    detail::settings().log_base = base;
}

void set_folder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(detail::settings_mutex());
    detail::settings().folder = folder;
}

namespace detail {

Settings& settings() {
    static Settings instance;
    return instance;
}

std::mutex& settings_mutex() {
    static std::mutex instance;
    return instance;
}

const char* level_name(lvl level) {
    switch (level) {
        case lvl::trace:
            return "trace";
        case lvl::debug:
            return "debug";
        case lvl::info:
            return "info";
        case lvl::warn:
            return "warn";
        case lvl::err:
            return "err";
        case lvl::critical:
            return "critical";
        default:
            return "unknown";
    }
}

std::string format_timestamp(std::int64_t micros_since_epoch) {
    const std::time_t seconds = static_cast<std::time_t>(micros_since_epoch / 1000000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "[%d-%02d-%02d %02d:%02d:%02d.%06lld]", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(micros_since_epoch % 1000000));
    return text;
}

namespace {

constexpr std::int64_t kTimestampReuseMicros = 10000;
constexpr std::size_t kLinesBetweenRotationChecks = 100;

struct FileSink {
    std::mutex file_mutex;
    std::ofstream file;
    bool initialized = false;
    std::size_t writes_since_check = 0;

    // Appends to the current log file; every line reaches the file when it is written.
    void open() {
        file.rdbuf()->pubsetbuf(nullptr, 0);
        file.open(log_path(), std::ios::out | std::ios::app | std::ios::binary);
    }
};

// Never destroyed: GPU and telemetry clean-up log from exit handlers and static
// destructors, which may run after a function-local static would be gone. The stream is
// unbuffered, so nothing is lost when the process ends with the file still open.
FileSink& sink() {
    static FileSink* instance = new FileSink;
    return *instance;
}

// The per-thread timestamp text lives in a plain array: unlike a string it has no
// destructor, so lines logged after the thread's storage was torn down stay valid.
struct TimestampCache {
    char text[64];
    std::size_t length;
    std::int64_t last_time;
};

// min_level has no setter, so it is read without the settings lock.
lvl min_level() {
    return settings().min_level;
}

}  // namespace

void write_line(lvl level, const std::string& text) {
    const lvl minimum = min_level();
    if (level == lvl::off || minimum == lvl::off || level < minimum) {
        return;
    }

    thread_local TimestampCache cached_time_str{};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (cached_time_str.length == 0 || now - cached_time_str.last_time >= kTimestampReuseMicros) {
        const std::string stamp = format_timestamp(now);
        cached_time_str.length = std::min(stamp.size(), sizeof cached_time_str.text);
        std::memcpy(cached_time_str.text, stamp.data(), cached_time_str.length);
        cached_time_str.last_time = now;
    }

    // The whole line is composed first so that it reaches the file in one write.
    std::ostringstream line;
    line.write(cached_time_str.text, static_cast<std::streamsize>(cached_time_str.length));
    line << " [" << level_name(level) << "] [thread " << std::this_thread::get_id() << "] "
         << strip_ansi_codes(text) << '\n';
    const std::string bytes = line.str();

    FileSink& out = sink();
    std::lock_guard<std::mutex> lock(out.file_mutex);
    if (!out.initialized) {
        out.initialized = true;
        out.open();
    }
    if (++out.writes_since_check >= kLinesBetweenRotationChecks) {
        out.writes_since_check = 0;
        // The stream is closed during the renames: Windows refuses to rename a file that
        // is open for writing, which would keep the current file growing forever.
        if (rotation_due()) {
            out.file.close();
            rotate_logs();
            out.open();
        }
    }
    if (out.file.is_open()) {
        out.file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (level >= lvl::info) {
            out.file.flush();
        }
    }
}

}  // namespace detail
}  // namespace logger
