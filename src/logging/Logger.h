#pragma once
// The process-wide levelled logger.
//
// Any thread writes a statement in stream style:
//     logger::log(logger::lvl::info) << "[Engine] Device limits: " << n;
// A statement below the minimum level (fixed at info) is dropped when it starts: nothing is
// formatted, allocated or timed. Otherwise, when the statement ends, the line is stamped with
// the local time, the level name and the calling thread, stripped of ANSI colour sequences
// and appended to the current log file in one write. Ending a statement never throws; a log
// folder or file that cannot be used makes the logger silent. There is no console output.
// The file sink takes its own lock: callers need none.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "MessageBuilder.h"

namespace logger {

enum class lvl : std::uint8_t { trace = 0, debug = 1, info = 2, warn = 3, err = 4, critical = 5, off = 6 };

namespace detail {
// True when a line at `level` would be written (not off, not below the fixed minimum).
bool passes_level(lvl level);
}  // namespace detail

// A statement below the minimum level formats nothing: its values are not streamed and no
// text is built. A written statement builds its text in its thread's reused builder.
class stream_logger {
public:
    explicit stream_logger(lvl level);
    ~stream_logger();

    stream_logger(const stream_logger&) = delete;
    stream_logger& operator=(const stream_logger&) = delete;
    stream_logger(stream_logger&&) = delete;
    stream_logger& operator=(stream_logger&&) = delete;

    template <typename T>
    stream_logger& operator<<(const T& value) {
        if (builder_ != nullptr) {
            detail::append(*builder_, value);
        }
        return *this;
    }

private:
    detail::MessageBuilder* builder_ = nullptr;
    std::optional<detail::MessageBuilder> own_;  // only when the thread's builder is not available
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
void write_line(lvl level, std::string_view text);

// "[<year>-<month>-<day> <hour>:<minute>:<second>.<microseconds>]" in local time.
std::string format_timestamp(std::int64_t micros_since_epoch);
std::string strip_ansi_codes(const std::string& text);
// Writes `text` without its ANSI sequences to `out` (room for text.size() bytes); returns the
// length written.
std::size_t strip_ansi_codes_into(std::string_view text, char* out);
bool is_terminal_output();

// ANSI colour sequences, or empty texts when standard error is not a colour terminal.
struct Colors {
    std::string reset, bold, gray, blue, cyan, green, yellow;
    std::string red, magenta, purple, light_blue, bold_red, pink, orange;
};
extern const Colors colors;

// The open log file (platform form). Opening appends and creates; `reopen_log_file` makes the
// handle name a newly opened file at `path` (false, the handle unchanged, when that fails);
// `append_to_log_file` writes the bytes with one write, continued only after a short write.
// `log_file_size` is the size of the regular file at `path`, nothing when none can be read there.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;
FileHandle open_log_file(const std::filesystem::path& path);
bool reopen_log_file(FileHandle handle, const std::filesystem::path& path);
void append_to_log_file(FileHandle handle, const char* data, std::size_t size);
std::optional<std::uintmax_t> log_file_size(const std::filesystem::path& path);

// Folders and files (per-user base folder, log folder, current and rotated files).
std::filesystem::path roaming_base();
std::filesystem::path logs_dir();
std::filesystem::path log_path();
std::filesystem::path log_path_rotated(std::size_t n);
bool check_and_rotate_if_needed();
void rotate_logs();
void cleanup_old_logs();

}  // namespace detail
}  // namespace logger
