// Where the log files live, their size-based rotation and the tail reader.
// The path and rotation functions run inside the line writer's file lock and take the
// settings lock themselves (order: file lock, then the log folder's lock, then settings lock).
#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "Logger.h"

namespace logger {
namespace detail {
namespace {

// One field of the settings, read under the settings lock without copying the others.
template <typename T>
T setting(T Settings::*field) {
    std::lock_guard<std::mutex> lock(settings_mutex());
    return settings().*field;
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void rename_quietly(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
}

}  // namespace

namespace {

// `name` in `dir`; empty with `dir` (no log folder, so no file either).
std::filesystem::path file_in(const std::filesystem::path& dir, const std::string& name) {
    return dir.empty() ? dir : dir / name;
}

// Empty without a base folder: a bare folder name would put the logs wherever the host's
// working folder happens to be.
std::filesystem::path make_logs_dir(const std::filesystem::path& base, const std::string& folder) {
    if (base.empty()) {
        return {};
    }
    std::filesystem::path dir = base / folder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

// The current file's path as the last size check built it, and what it was built from. While
// the base folder and both names are unchanged and a file can be read there, `log_path()` would
// build the same path and find its folder present, so the check reuses the path instead.
// Never destroyed: lines logged from static destructors still run the check.
struct CheckedPath {
    std::mutex mutex;
    std::filesystem::path base;
    std::string folder;
    std::string log_base;
    std::filesystem::path file;
};

CheckedPath& checked_path() {
    static CheckedPath* instance = new CheckedPath;
    return *instance;
}

// What is at `log_path()`, as `log_file_status(log_path())` gives it; `path` is set to that path.
std::optional<FileStatus> current_file_status(std::filesystem::path& path) {
    CheckedPath& cache = checked_path();
    std::lock_guard<std::mutex> lock(cache.mutex);
    std::filesystem::path base = roaming_base();
    bool same_names = false;
    {
        std::lock_guard<std::mutex> settings_lock(settings_mutex());
        const Settings& now = settings();
        same_names = now.folder == cache.folder && now.log_base == cache.log_base;
        if (!same_names) {
            cache.folder = now.folder;
            cache.log_base = now.log_base;
        }
    }
    if (same_names && !cache.file.empty() && base.native() == cache.base.native()) {
        if (const auto status = log_file_status(cache.file)) {
            path = cache.file;
            return status;
        }
    }
    cache.file = file_in(make_logs_dir(base, cache.folder), cache.log_base + ".log");
    cache.base = std::move(base);
    path = cache.file;
    return log_file_status(cache.file);
}

bool is_full(const std::optional<FileStatus>& status, std::uintmax_t limit) {
    return status && status->regular && status->size >= limit;
}

// Rotates the full file at `path` unless another process has done so since it was looked at:
// under the folder's lock the path is looked at again, so of processes deciding the same at
// this moment only the first rotates and the others find the fresh file. What is at the path
// afterwards; `rotated` tells whether this call rotated.
std::optional<FileStatus> rotate_if_still_full(const std::filesystem::path& path, std::uintmax_t limit,
                                               bool& rotated) {
    const FolderLock lock(path.parent_path());
    std::optional<FileStatus> status = log_file_status(path);
    rotated = is_full(status, limit);
    if (rotated) {
        rotate_logs();
        status = log_file_status(path);
    }
    return status;
}

}  // namespace

FileCheck check_log_file(const std::optional<FileIdentity>& open, std::uintmax_t limit) {
    FileCheck result;
    std::optional<FileStatus> status = current_file_status(result.path);
    const auto names_open_file = [&open](const std::optional<FileStatus>& found) {
        return open && found && found->identity == *open;
    };
    if (names_open_file(status) && !is_full(status, limit)) {
        result.keep = true;
        result.size = status->size;
        return result;
    }
    bool rotated = false;
    status = rotate_if_still_full(result.path, limit, rotated);
    if (names_open_file(status)) {
        result.keep = true;
        result.size = is_full(status, limit) ? 0 : status->size;
    }
    return result;
}

std::filesystem::path logs_dir() {
    return make_logs_dir(roaming_base(), setting(&Settings::folder));
}

std::filesystem::path log_path() {
    return file_in(logs_dir(), setting(&Settings::log_base) + ".log");
}

std::filesystem::path log_path_rotated(std::size_t n) {
    return file_in(logs_dir(), setting(&Settings::log_base) + "." + std::to_string(n) + ".log");
}

bool check_and_rotate_if_needed() {
    // No size is read for a missing file nor for one that is not a regular file (a folder or a
    // device has no size to rotate on).
    const std::uintmax_t limit = setting(&Settings::max_file_size);
    std::filesystem::path path;
    if (!is_full(current_file_status(path), limit)) {
        return false;
    }
    bool rotated = false;
    (void)rotate_if_still_full(path, limit, rotated);
    return rotated;
}

void rotate_logs() {
    const std::filesystem::path current = log_path();
    if (!path_exists(current)) {
        return;
    }
    const std::size_t max_files = setting(&Settings::max_files);
    if (max_files > 1) {
        for (std::size_t n = max_files - 1; n-- > 0;) {
            const auto from = log_path_rotated(n);
            if (path_exists(from)) {
                rename_quietly(from, log_path_rotated(n + 1));
            }
        }
    }
    rename_quietly(current, log_path_rotated(0));
    cleanup_old_logs();
}

void cleanup_old_logs() {
    const std::size_t max_files = setting(&Settings::max_files);
    for (std::size_t n = max_files; n < max_files + 10; ++n) {
        const auto stray = log_path_rotated(n);
        if (!path_exists(stray)) {
            break;
        }
        std::error_code ec;
        std::filesystem::remove(stray, ec);
    }
}

}  // namespace detail

std::string get_recent_log_lines(int n) {
    constexpr std::streamoff kWindowBytes = 65536;
    std::ifstream in(detail::log_path(), std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        return {};
    }
    // A window that does not reach the start of the file also takes the byte before it, which
    // tells whether the window's first line is whole (that byte is a newline) or cut.
    const std::streamoff window = std::min(size, kWindowBytes);
    const bool fromStart = window == size;
    const std::streamoff readBytes = fromStart ? window : window + 1;
    in.seekg(size - readBytes);
    std::string text(static_cast<std::size_t>(readBytes), '\0');
    in.read(text.data(), readBytes);
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (text.size() < 2) {
        return text;
    }

    // The last byte never counts, so a trailing newline does not start an empty line.
    int found = 0;
    std::size_t start = 0;
    for (std::size_t i = text.size() - 1; i-- > 0 && found < n;) {
        if (text[i] == '\n') {
            start = i + 1;
            ++found;
        }
    }
    if (found == 0) {
        return fromStart ? text : text.substr(1);  // one line longer than the window: all of it
    }
    if (found == n || !fromStart) {
        // The last n lines, or, with fewer in the window, all but the line the window cut.
        return text.substr(start);
    }
    return text;  // fewer than n lines in the whole file: every one of them, the first included
}

}  // namespace logger
