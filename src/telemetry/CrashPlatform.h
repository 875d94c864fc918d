#pragma once
// Platform services of crash capture, one implementation per platform folder.
//
// `readExecutablePath` and `findModuleBounds` run inside `install`, never in a handler.
// `writeFileNoFollow`, `readFileNoFollow` and `openForCrashReport` refuse a path whose last
// component is a symbolic link, so a planted link cannot redirect our writes or reads, and
// none of them blocks on a FIFO. Reads take regular files only and at most a given number of
// bytes, so no entry of the crash folder (or the log it names) can hold a start or fill memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace PostHog::CrashHandler::Internal {

// Writes the main executable's path, NUL-terminated, into `out`; an empty text when it is
// unknown or does not fit into `capacity` bytes.
void readExecutablePath(char* out, std::size_t capacity);

// Load address and size of the image that holds `address`; both 0 when unknown.
void findModuleBounds(const void* address, std::uintptr_t& loadAddress, std::uintptr_t& size);

// A non-zero number naming the calling thread. Async-signal-safe.
long currentThreadNumber();

// Opens the crash report file for writing (created 0644, truncated). Returns the descriptor
// or -1. Async-signal-safe.
int openForCrashReport(const char* path);

// Replaces the file with `bytes`; false when it cannot be opened for writing.
bool writeFileNoFollow(const std::string& path, const std::string& bytes);

// Replaces the file with `text` as a text-mode stream writes it: on Windows every line feed
// becomes a carriage return and a line feed. False when it cannot be opened for writing.
bool writeTextFileNoFollow(const std::string& path, const std::string& text);

// What a bounded read took: the first or the last `limit` bytes of the file, and whether the
// file held more than that.
enum class FilePart { kHead, kTail };
struct BoundedText {
    std::string bytes;
    bool cut = false;
};

// Reads at most `limit` bytes of the file (its head or its tail); nothing when it cannot be
// opened or is not a regular file. On Windows a carriage return before a line feed is
// dropped, as a text-mode stream reads it, so the text-file writers' line ends come back as
// plain line feeds.
std::optional<BoundedText> readFileNoFollow(const std::string& path, std::size_t limit,
                                            FilePart part = FilePart::kHead);

// What a crash-folder entry is, without following a link there.
enum class EntryKind { kMissing, kRegular, kFolder, kOther };  // kOther: a link, FIFO, device...
EntryKind entryKind(const std::string& path);

// Renames an entry (a link itself, never its target) unless `to` exists already. False when
// `from` is missing, `to` exists or the rename fails. Atomic: of several processes renaming
// the same entry, one succeeds.
bool renameNoReplace(const std::string& from, const std::string& to);

// Removes an entry that is not a folder (a link itself, never its target), or an empty folder.
// False when it is still there.
bool removeEntry(const std::string& path);

// A non-zero number naming this process.
long currentProcessNumber();

// Creates one folder level with mode 0755; failures are ignored.
void makeFolder(const std::string& path);

}  // namespace PostHog::CrashHandler::Internal
