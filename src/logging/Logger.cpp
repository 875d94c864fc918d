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

// The start of a thread's lines, "<timestamp> [<level>] [thread <id>] ", kept in plain arrays:
// unlike strings they have no destructor, so lines logged after the thread's storage was torn
// down stay valid. The timestamp text is rebuilt at most every 10 ms; the rest when the level
// differs from the last line's.
struct LinePrefix {
    char text[160];
    std::size_t length;        // 0 until built
    std::size_t stamp_length;  // the timestamp's part of `text`
    std::int64_t last_time;    // the clock value the timestamp was built from
    lvl level;
};

// The thread's identifier as the standard thread identifier prints it, formatted once.
struct ThreadIdText {
    char text[32];
    std::size_t length;
};

// What a thread keeps between its lines, in one trivially destructible block (one lookup of
// the thread's storage per line, also in a shared library).
struct ThreadLineState {
    LinePrefix prefix;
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
    LinePrefix& prefix = state.prefix;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (prefix.length == 0 || now - prefix.last_time >= kTimestampReuseMicros) {
        const std::string stamp = format_timestamp(now);
        prefix.stamp_length = std::min(stamp.size(), std::size_t{64});
        std::memcpy(prefix.text, stamp.data(), prefix.stamp_length);
        prefix.last_time = now;
        prefix.length = 0;
    }
    if (prefix.length == 0 || prefix.level != level) {
        const std::string_view name = level_name(level);
        const ThreadIdText& id = thread_id_text(state.id);
        std::size_t length = prefix.stamp_length;
        for (const std::string_view part : {std::string_view(" ["), name, std::string_view("] [thread "),
                                            std::string_view(id.text, id.length), std::string_view("] ")}) {
            std::memcpy(prefix.text + length, part.data(), part.size());
            length += part.size();
        }
        prefix.length = length;
        prefix.level = level;
    }

    // The whole line is composed first so that it reaches the file in one write.
    LineBuffer line(prefix.length + text.size() + 1);
    line.append(prefix.text, prefix.length);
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
