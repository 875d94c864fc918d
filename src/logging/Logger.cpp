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

void set_log_base(const std::string& base) noexcept {
    try {
        std::lock_guard<std::mutex> lock(detail::settings_mutex());
        detail::settings().log_base = base;
    } catch (...) {
        // Callers set the names during a host's start-up, which must not fail over the log.
    }
}

void set_folder(const std::string& folder) noexcept {
    try {
        std::lock_guard<std::mutex> lock(detail::settings_mutex());
        detail::settings().folder = folder;
    } catch (...) {
        // As above.
    }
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
// How close to the size limit each line checks the file, not only every 100th. A process sees
// the other processes' lines in the file's size at its checks; this covers some 300 lines that
// they wrote since (a few busy processes' 100 lines), and costs a look at the file on 0.3 % of
// the lines.
constexpr std::uintmax_t kCheckEveryLineWithin = 32768;

// Lines are written without a lock: each is one append to the file, which the system keeps
// whole. `file_mutex` serialises the first open, the checks with their reopen and the taking
// back of a torn line. The handle's number never changes once opened (a reopen puts the new
// file under it, a failed one puts no file there), so a writer that read it can never write
// into an unrelated file.
//
// `bytes` is the current file's size as this process knows it: measured at the last check or
// open, plus every line counted before its write. A line that finds the count at the size limit
// is not written into that file: it takes the lock and rotates (the first one does; the others
// find the new count), so a rotated file ends within a line of the limit however many threads
// log. The count may run ahead of the file, never behind it as far as this process's lines go;
// lines of other processes are seen at the next check, which measures the file again. Close to
// the limit every line checks, so that processes sharing the file each write a line or two more
// into it once it is full or another one has rotated it (up to the 99 lines between two checks
// for a process that was held up while the others filled the file).
struct FileSink {
    std::mutex file_mutex;
    std::atomic<bool> initialized{false};  // the first open has been attempted
    std::atomic<FileHandle> file{kNoFile};
    std::atomic<bool> file_open{false};  // `file` names the current log file
    std::atomic<std::uintmax_t> limit{0};
    std::atomic<std::uintmax_t> check_every_line_from{0};  // a count this close to `limit`
    // A line was cut by a failed write and its start could not be taken back: the next line
    // written starts with a newline, so the piece is not glued to it.
    std::atomic<bool> torn{false};
    std::optional<FileIdentity> identity;  // of the open file; under `file_mutex`
    std::filesystem::path open_path;       // where it was opened; under `file_mutex`
    // Lines that passed the level filter and the byte count. Every line changes them, so they
    // have a cache line of their own: the fields above, read by every line, are not
    // invalidated for the other threads.
    alignas(64) std::atomic<std::size_t> lines{0};
    std::atomic<std::uintmax_t> bytes{0};
    std::atomic<std::uintmax_t> pending{0};  // bytes of the lines being written at this moment

    void open_first() {
        std::lock_guard<std::mutex> lock(file_mutex);
        if (initialized.load(std::memory_order_relaxed)) {
            return;
        }
        set_limit();
        const Counted counted = count_so_far();
        open_path = log_path();
        const FileHandle handle = open_log_file(open_path);
        file.store(handle, std::memory_order_relaxed);
        opened(handle != kNoFile, counted, false);
        initialized.store(true, std::memory_order_release);
    }

    // The periodic check: follows the log path to the file it names now, rotating a full one.
    void check() {
        std::lock_guard<std::mutex> lock(file_mutex);
        check_locked(false);
    }

    // The check of every line close to the limit: only the open file's path is looked at (the
    // names and folders are the periodic check's), unless the file there is another or full.
    void check_close_to_limit() {
        std::lock_guard<std::mutex> lock(file_mutex);
        const Counted counted = count_so_far();
        const std::optional<FileStatus> status = log_file_status(open_path);
        if (!file_open.load(std::memory_order_relaxed) || !identity || !status ||
            status->identity != *identity ||
            (status->regular && status->size >= limit.load(std::memory_order_relaxed))) {
            check_locked(false);
            return;
        }
        count_from(status->size, counted, false);
    }

    // A line found the count at the limit (and is no longer among those being written): the
    // first such line measures the file once the lines let through before have reached it, and
    // rotates it when it is full; the others find the count set anew.
    void rotate_when_full() {
        std::lock_guard<std::mutex> lock(file_mutex);
        if (bytes.load() < limit.load(std::memory_order_relaxed)) {
            return;
        }
        // Lines arriving meanwhile find the count at the limit too and wait for the lock, so
        // this ends as soon as the writes under way are done (a slow disk's take a while).
        for (int spins = 0; pending.load() != 0; ++spins) {
            if (spins < 64) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        check_locked(true);
    }

    // A write cut a line after `written` bytes and the rest could not follow.
    void mend_torn_line(FileHandle handle, const char* data, std::size_t written, bool started_with_newline) {
        std::lock_guard<std::mutex> lock(file_mutex);
        const bool taken_back = take_back_torn_piece(handle, data, written);
        // A piece taken back that began with the newline for an earlier cut line leaves that
        // line still waiting for its newline.
        if (!taken_back || started_with_newline) {
            torn.store(true, std::memory_order_relaxed);
        }
    }

private:
    void set_limit() {
        std::uintmax_t max_file_size = 0;
        {
            std::lock_guard<std::mutex> lock(settings_mutex());
            max_file_size = settings().max_file_size;
        }
        limit.store(max_file_size, std::memory_order_relaxed);
        check_every_line_from.store(max_file_size > 2 * kCheckEveryLineWithin
                                        ? max_file_size - kCheckEveryLineWithin
                                        : max_file_size / 2,
                                    std::memory_order_relaxed);
    }

    // `settled`: no line is being written, so the file's measured size is the whole count.
    void check_locked(bool settled) {
        set_limit();
        const Counted counted = count_so_far();
        const FileCheck found =
            check_log_file(file_open.load(std::memory_order_relaxed) ? identity : std::nullopt,
                           limit.load(std::memory_order_relaxed));
        if (found.keep) {
            count_from(found.size, counted, settled);
            return;
        }
        open_path = found.path;
        const FileHandle handle = file.load(std::memory_order_relaxed);
        if (handle != kNoFile) {
            opened(reopen_log_file(handle, found.path), counted, settled);
            return;
        }
        const FileHandle fresh = open_log_file(found.path);
        file.store(fresh, std::memory_order_relaxed);
        opened(fresh != kNoFile, counted, settled);
    }

    // The count and the lines being written, read (in this order) before the file is measured.
    struct Counted {
        std::uintmax_t bytes;
        std::uintmax_t pending;
    };
    Counted count_so_far() const {
        const std::uintmax_t so_far = bytes.load();
        return {so_far, pending.load()};
    }

    // Sets the count to the file's measured size plus the lines that may not have reached it:
    // those being written when the count was read, and those counted since. Counting a line
    // that did reach it only brings the next look at the file sooner; leaving out one that did
    // not would let the file outgrow its limit. Once settled, the size is the whole count (what
    // lines waiting at the limit added to it is dropped: they count themselves again).
    void count_from(std::uintmax_t size, const Counted& counted, bool settled) {
        if (settled) {
            bytes.store(size);
        } else {
            bytes.fetch_add(size + counted.pending - counted.bytes);
        }
    }

    // Records what the handle names after an open: the file's identity and size, or nothing.
    void opened(bool ok, const Counted& counted, bool settled) {
        const std::optional<FileStatus> status =
            ok ? open_file_status(file.load(std::memory_order_relaxed)) : std::nullopt;
        identity = status ? std::optional<FileIdentity>(status->identity) : std::nullopt;
        count_from(status ? status->size : 0, counted, settled);
        file_open.store(ok, std::memory_order_release);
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

// A line of the log file, composed on the stack when it is short enough. One byte is kept in
// front of it for the newline that closes a cut line before it.
class LineBuffer {
public:
    explicit LineBuffer(std::size_t capacity) {
        if (capacity + 1 > sizeof local_) {
            heap_ = std::make_unique<char[]>(capacity + 1);
            data_ = heap_.get();
        }
        data_[0] = '\n';
    }
    void append(const char* text, std::size_t length) {
        std::memcpy(data_ + 1 + length_, text, length);
        length_ += length;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void append_stripped(std::string_view text) {
        length_ += strip_ansi_codes_into(text, data_ + 1 + length_);
    }
    const char* data() const { return data_ + 1; }
    std::size_t size() const { return length_; }
    const char* data_with_newline_before() const { return data_; }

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
        out.check();
    } else if (out.bytes.load(std::memory_order_relaxed) >=
               out.check_every_line_from.load(std::memory_order_relaxed)) {
        out.check_close_to_limit();
    }
    if (!out.file_open.load(std::memory_order_acquire)) {
        return;
    }
    // Counted among the lines being written before it is counted into the file, so that a
    // check reading both never misses it. A line that finds the file full at the count leaves
    // the lines being written while it waits; after its second wait it is written whatever the
    // count, so that a limit too small for any line cannot keep it from its file.
    const std::uintmax_t pending_size = line.size() + 1;  // with the newline that may precede it
    out.pending.fetch_add(pending_size);
    for (int waits = 0;
         out.bytes.fetch_add(line.size()) >= out.limit.load(std::memory_order_relaxed) && waits < 2;
         ++waits) {
        out.pending.fetch_sub(pending_size);
        out.rotate_when_full();
        if (!out.file_open.load(std::memory_order_acquire)) {
            return;
        }
        out.pending.fetch_add(pending_size);
    }
    const bool after_cut = out.torn.load(std::memory_order_relaxed) && out.torn.exchange(false);
    const char* data = after_cut ? line.data_with_newline_before() : line.data();
    const std::size_t size = line.size() + (after_cut ? 1 : 0);
    const FileHandle handle = out.file.load(std::memory_order_relaxed);
    const std::size_t written = append_to_log_file(handle, data, size);
    out.pending.fetch_sub(pending_size);
    if (written == size) {
        return;
    }
    if (written > 0) {
        out.mend_torn_line(handle, data, written, after_cut);
    } else if (after_cut) {
        out.torn.store(true, std::memory_order_relaxed);  // the newline is still owed
    }
}

}  // namespace detail
}  // namespace logger
