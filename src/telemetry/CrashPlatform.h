#pragma once
// Platform services of crash capture, one implementation per platform folder.
//
// `readExecutablePath` and `findModuleBounds` run inside `install`, never in a handler.
// `writeFileNoFollow`, `readFileNoFollow` and `openForCrashReport` refuse a path whose last
// component is a symbolic link, so a planted link cannot redirect our writes or reads, and
// none of them blocks on a FIFO.
#include <cstddef>
#include <cstdint>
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

// Reads the whole file into `bytes`; false when it cannot be opened or is not a regular file.
// On Windows a carriage return before a line feed is dropped, as a text-mode stream reads
// it, so the text-file writers' line ends come back as plain line feeds.
bool readFileNoFollow(const std::string& path, std::string& bytes);

// Creates one folder level with mode 0755; failures are ignored.
void makeFolder(const std::string& path);

// Deletes a file; failures are ignored.
void removeFile(const std::string& path);

}  // namespace PostHog::CrashHandler::Internal
