#pragma once
// The process-wide levelled logger.
//
// Any thread writes a statement in stream style:
//     logger::log(logger::lvl::info) << "[Engine] Device limits: " << n;
// A statement below the minimum level (fixed at info) is dropped when it starts: nothing is
// formatted, allocated or timed. Otherwise, when the statement ends, the line is stamped with
// the local time, the level name and the calling thread, stripped of ANSI colour sequences
// and appended to the current log file in one write. Ending a statement never throws; a log
// folder or file that cannot be used (or found) makes the logger silent until a later check
// can open the file. There is no console output. The file sink takes its own lock: callers
// need none.
//
// Every line lands in a file that exists at the log path: every 100 lines the writer checks
// that the path still names its open file (other processes of the same log base rotate it; the
// folder may be deleted) and reopens it otherwise, making the folder again. It counts the bytes
// it writes, so that the line that brings the file to the size limit is the last one written
// into it, however many threads log. A line is whole in the file or not there: the start of a
// line that the file refused to take in full (a full disk) is taken back, or, where that cannot
// be done safely, the next line starts with a newline so that the piece stands alone.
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
// Neither throws: a name that cannot be stored leaves the old one.
void set_log_base(const std::string& base) noexcept;
void set_folder(const std::string& folder) noexcept;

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
// handle name a newly opened file at `path`; when that fails it returns false and the handle
// names no file any more (writes to it vanish), so nothing goes on into a file that left the
// log path. `detach_log_file` does the latter alone. `append_to_log_file` writes the bytes with
// one write, continued after a short write, and returns how many reached the file (fewer than
// `size` when the file refused the rest, for example on a full disk). `take_back_torn_piece`
// removes the last `size` bytes of the open file when they are exactly `data` (the start of a
// line whose rest could not be written); false when that cannot be done safely.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;
FileHandle open_log_file(const std::filesystem::path& path);
bool reopen_log_file(FileHandle handle, const std::filesystem::path& path);
void detach_log_file(FileHandle handle);
std::size_t append_to_log_file(FileHandle handle, const char* data, std::size_t size);
bool take_back_torn_piece(FileHandle handle, const char* data, std::size_t size);

// Which file a path or handle names (device and file number; on Windows volume serial and file
// index), its kind and size.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
struct FileStatus {
    FileIdentity identity;
    bool regular = false;     // only a regular file has a size to rotate on
    std::uintmax_t size = 0;  // 0 unless regular
};
// Nothing when nothing can be read there (no file, an unusable path, no open file).
std::optional<FileStatus> log_file_status(const std::filesystem::path& path);
std::optional<FileStatus> open_file_status(FileHandle handle);

// The lock that every process logging into `dir` takes to rotate or reopen there, held while
// the object lives; without effect when it cannot be had (a folder that is gone).
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& dir);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    std::intptr_t held_;
};

// Folders and files (per-user base folder, log folder, current and rotated files). When no
// base folder can be found (no home and no temporary folder) `roaming_base` and every path
// below are empty; nothing here throws for that.
std::filesystem::path roaming_base();
std::filesystem::path logs_dir();
std::filesystem::path log_path();
std::filesystem::path log_path_rotated(std::size_t n);
bool check_and_rotate_if_needed();
void rotate_logs();
void cleanup_old_logs();

// The line writer's periodic look at the current log path, given its open file (nothing when
// none is open) and the size limit. A full file at the path is rotated; `keep` tells whether
// the path still names the open file afterwards (otherwise the writer opens `path` anew), and
// `size` is then the size to count on from (0 for a full file that could not be rotated, so
// that the next attempt waits for the next check). Rotation and the decision to reopen run
// under the log folder's lock, so processes sharing the folder rotate each full file once.
struct FileCheck {
    bool keep = false;
    std::uintmax_t size = 0;
    std::filesystem::path path;
};
FileCheck check_log_file(const std::optional<FileIdentity>& open, std::uintmax_t limit);

}  // namespace detail
}  // namespace logger
