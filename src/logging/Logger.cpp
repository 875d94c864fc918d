#include "Logger.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <locale>
#include <memory>
#include <thread>

namespace logger {

stream_logger::stream_logger(lvl level) : level_(level) {
    if (!detail::passes_level(level)) {
        return;
    }
    builder_ = detail::acquire_thread_builder();
    if (builder_ == nullptr) {
        builder_ = &own_.emplace();
    }
}

stream_logger::~stream_logger() {
    if (builder_ == nullptr) {
        return;
    }
    try {
        if (!builder_->text.empty()) {
            detail::write_line(level_, std::string_view(builder_->text));
        }
    } catch (...) {
        // Ending a statement never throws; a line that cannot be written is lost.
    }
    if (!own_) {
        detail::release_thread_builder(builder_);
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

// Lines are written without a lock: each is one append to the file, which the system keeps
// whole. `file_mutex` serialises the first open and the rotation check with its reopen. The
// handle's number never changes once opened (a reopen puts the new file under it), so a
// writer that read it can never write into an unrelated file.
struct FileSink {
    std::mutex file_mutex;
    std::atomic<bool> initialized{false};  // the first open has been attempted
    std::atomic<FileHandle> file{kNoFile};
    std::atomic<bool> file_open{false};  // `file` names the current log file
    // Lines that passed the level filter. Every line changes it, so it has a cache line of its
    // own: the fields above, read by every line, are not invalidated for the other threads.
    alignas(64) std::atomic<std::size_t> lines{0};

    void open_first() {
        std::lock_guard<std::mutex> lock(file_mutex);
        if (initialized.load(std::memory_order_relaxed)) {
            return;
        }
        const FileHandle handle = open_log_file(log_path());
        file.store(handle, std::memory_order_relaxed);
        file_open.store(handle != kNoFile, std::memory_order_release);
        initialized.store(true, std::memory_order_release);
    }

    void check_rotation() {
        std::lock_guard<std::mutex> lock(file_mutex);
        if (!check_and_rotate_if_needed()) {
            return;
        }
        const FileHandle handle = file.load(std::memory_order_relaxed);
        if (handle != kNoFile) {
            file_open.store(reopen_log_file(handle, log_path()), std::memory_order_release);
            return;
        }
        const FileHandle fresh = open_log_file(log_path());
        file.store(fresh, std::memory_order_relaxed);
        file_open.store(fresh != kNoFile, std::memory_order_release);
    }
};

// Never destroyed: GPU and telemetry clean-up log from exit handlers and static
// destructors, which may run after a function-local static would be gone. Lines are
// written straight to the file, so nothing is lost when the process ends with it open.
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

// The thread's identifier as the standard thread identifier prints it, formatted once.
struct ThreadIdText {
    char text[32];
    std::size_t length;
};

// What a thread keeps between its lines, in one trivially destructible block (one lookup of
// the thread's storage per line, also in a shared library).
struct ThreadLineState {
    TimestampCache time;
    ThreadIdText id;
};
thread_local ThreadLineState t_line{};

// min_level has no setter, so it is read without the settings lock.
lvl min_level() {
    return settings().min_level;
}

const ThreadIdText& thread_id_text(ThreadIdText& cached) {
    if (cached.length == 0) {
        std::ostringstream id;
        id << std::this_thread::get_id();
        const std::string value = id.str();
        cached.length = std::min(value.size(), sizeof cached.text);
        std::memcpy(cached.text, value.data(), cached.length);
    }
    return cached;
}

// A line of the log file, composed on the stack when it is short enough.
class LineBuffer {
public:
    explicit LineBuffer(std::size_t capacity) {
        if (capacity > sizeof local_) {
            heap_ = std::make_unique<char[]>(capacity);
            data_ = heap_.get();
        }
    }
    void append(const char* text, std::size_t length) {
        std::memcpy(data_ + length_, text, length);
        length_ += length;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void append_stripped(std::string_view text) { length_ += strip_ansi_codes_into(text, data_ + length_); }
    const char* data() const { return data_; }
    std::size_t size() const { return length_; }

private:
    char local_[1024];
    std::unique_ptr<char[]> heap_;
    char* data_ = local_;
    std::size_t length_ = 0;
};

}  // namespace

bool passes_level(lvl level) {
    const lvl minimum = min_level();
    return level != lvl::off && minimum != lvl::off && level >= minimum;
}

void write_line(lvl level, const std::string& text) {
    write_line(level, std::string_view(text));
}

void write_line(lvl level, std::string_view text) {
    if (!passes_level(level)) {
        return;
    }

    ThreadLineState& state = t_line;
    TimestampCache& cached_time_str = state.time;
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
    const std::string_view name = level_name(level);
    const ThreadIdText& id = thread_id_text(state.id);
    constexpr std::string_view kLevelOpen = " [";
    constexpr std::string_view kThreadOpen = "] [thread ";
    constexpr std::string_view kMessageOpen = "] ";
    LineBuffer line(cached_time_str.length + kLevelOpen.size() + name.size() + kThreadOpen.size() +
                    id.length + kMessageOpen.size() + text.size() + 1);
    line.append(cached_time_str.text, cached_time_str.length);
    line.append(kLevelOpen);
    line.append(name);
    line.append(kThreadOpen);
    line.append(id.text, id.length);
    line.append(kMessageOpen);
    line.append_stripped(text);
    line.append("\n", 1);

    FileSink& out = sink();
    if (!out.initialized.load(std::memory_order_acquire)) {
        out.open_first();
    }
    if ((out.lines.fetch_add(1, std::memory_order_relaxed) + 1) % kLinesBetweenRotationChecks == 0) {
        out.check_rotation();
    }
    if (out.file_open.load(std::memory_order_acquire)) {
        append_to_log_file(out.file.load(std::memory_order_relaxed), line.data(), line.size());
    }
}

}  // namespace detail
}  // namespace logger
