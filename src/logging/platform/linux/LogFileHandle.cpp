// Linux form of the log file handle: a descriptor opened for appending. Every line is one
// system call (pwrite(2), write(2) where the path names no file); appends to a regular file
// never interleave, so writers need no lock of their own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Logger.h"

namespace logger::detail {

FileHandle open_log_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd >= 0 ? static_cast<FileHandle>(fd) : kNoFile;
}

bool reopen_log_file(FileHandle handle, const std::filesystem::path& path) {
    const FileHandle fresh = open_log_file(path);
    if (fresh == kNoFile) {
        return false;
    }
    // The handle's number now names the new file; a line being written at this moment goes
    // whole into the old file or whole into the new one.
    const int replaced = ::dup2(static_cast<int>(fresh), static_cast<int>(handle));
    ::close(static_cast<int>(fresh));
    return replaced >= 0;
}

void append_to_log_file(FileHandle handle, const char* data, std::size_t size) {
    const int fd = static_cast<int>(handle);
    bool positioned = true;  // false for a log path that names a pipe or a terminal
    while (size > 0) {
        // On a descriptor opened for appending Linux's pwrite appends too (the offset is not
        // used), as one piece like write. Unlike write it leaves the shared file position alone,
        // so threads logging at once do not queue on the lock that guards that position.
        const ssize_t written = positioned ? ::pwrite(fd, data, size, 0) : ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ESPIPE && positioned) {
                positioned = false;
                continue;
            }
            return;  // a full disk or a failed write: the line is lost, as the file's errors are
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::optional<std::uintmax_t> log_file_size(const std::filesystem::path& path) {
    // Asks for the type and size alone. A full stat also reads the change time, and file systems
    // with fine-grained timestamps then give the next write a fresh one: an inode update that
    // would make the line after every size check several microseconds slower.
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_SIZE, &status) != 0 ||
        (status.stx_mask & (STATX_TYPE | STATX_SIZE)) != (STATX_TYPE | STATX_SIZE) ||
        !S_ISREG(status.stx_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(status.stx_size);
}

}  // namespace logger::detail
