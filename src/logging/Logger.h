#pragma once
// The process-wide levelled logger.
//
// Any thread writes a statement in stream style:
//     logger::log(logger::lvl::info) << "[Engine] Device limits: " << n;
// When the statement ends the line is filtered by level (the minimum is fixed at info),
// stamped with the local time, the level name and the calling thread, stripped of ANSI
// colour sequences and appended to the current log file. Ending a statement never throws;
// a log folder or file that cannot be used makes the logger silent. There is no console
// output. The file sink takes its own lock: callers need none.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>

namespace logger {

enum class lvl : std::uint8_t { trace = 0, debug = 1, info = 2, warn = 3, err = 4, critical = 5, off = 6 };

class stream_logger {
public:
    explicit stream_logger(lvl level) : level_(level) {}
    ~stream_logger();

    stream_logger(const stream_logger&) = delete;
    stream_logger& operator=(const stream_logger&) = delete;
    stream_logger(stream_logger&&) = delete;
    stream_logger& operator=(stream_logger&&) = delete;

    template <typename T>
    stream_logger& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

private:
    std::ostringstream stream_;
    lvl level_;
};

// Starts a statement at `level`; the line is written when the returned object dies.
inline stream_logger log(lvl level) {
    return stream_logger(level);
}

// Name the log file ("<base>.log") and the folder below the per-user base folder.
void set_log_base(const std::string& base);
void set_folder(const std::string& folder);

// The tail of the current log file: at most its last n lines, from at most its last 64 KiB.
std::string get_recent_log_lines(int n);

namespace detail {

struct Settings {
    std::string folder = "Qov";
    std::string log_base = "Unspecified";
    lvl min_level = lvl::info;
    std::size_t max_file_size = 10485760;
    std::size_t max_files = 3;
};

Settings& settings();
std::mutex& settings_mutex();

// Name written into a line for `level` ("unknown" above critical).
const char* level_name(lvl level);

void write_line(lvl level, const std::string& text);

// "[<year>-<month>-<day> <hour>:<minute>:<second>.<microseconds>]" in local time.
std::string format_timestamp(std::int64_t micros_since_epoch);
std::string strip_ansi_codes(const std::string& text);
bool is_terminal_output();

// ANSI colour sequences, or empty texts when standard error is not a colour terminal.
struct Colors {
    std::string reset, bold, gray, blue, cyan, green, yellow;
    std::string red, magenta, purple, light_blue, bold_red, pink, orange;
};
extern const Colors colors;

// Folders and files (per-user base folder, log folder, current and rotated files).
std::filesystem::path roaming_base();
std::filesystem::path logs_dir();
std::filesystem::path log_path();
std::filesystem::path log_path_rotated(std::size_t n);
// True when the current file has reached the size limit (the check of
// check_and_rotate_if_needed, without the rotation).
bool rotation_due();
bool check_and_rotate_if_needed();
void rotate_logs();
void cleanup_old_logs();

}  // namespace detail
}  // namespace logger
