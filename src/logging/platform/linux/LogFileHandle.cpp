// Linux form of the log file handle: a descriptor opened for appending. Every line is one
// write(2); appends to a regular file never interleave, so writers need no lock of their own.
#include <fcntl.h>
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
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(handle), data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // a full disk or a failed write: the line is lost, as the file's errors are
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace logger::detail
