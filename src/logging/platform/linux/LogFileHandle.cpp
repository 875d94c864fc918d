// Linux form of the log file handle: a descriptor opened for appending. Every line is one
// system call (pwrite(2), write(2) where the path names no file); appends to a regular file
// never interleave, so writers need no lock of their own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "Logger.h"

namespace logger::detail {
namespace {

// Asks for the type, size and file number alone. A full stat also reads the change time, and
// file systems with fine-grained timestamps then give the next write a fresh one: an inode
// update that would make the line after every check several microseconds slower.
std::optional<FileStatus> status_of(int dir, const char* path, int flags) {
    constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_INO;
    struct statx found {};
    if (::statx(dir, path, flags, kWanted, &found) != 0 || (found.stx_mask & kWanted) != kWanted) {
        return std::nullopt;
    }
    FileStatus status;
    status.identity.device = ::makedev(found.stx_dev_major, found.stx_dev_minor);
    status.identity.index = found.stx_ino;
    status.regular = S_ISREG(found.stx_mode);
    status.size = status.regular ? static_cast<std::uintmax_t>(found.stx_size) : 0;
    return status;
}

}  // namespace

FileHandle open_log_file(const std::filesystem::path& path) {
    if (path.empty()) {
        return kNoFile;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd >= 0 ? static_cast<FileHandle>(fd) : kNoFile;
}

bool reopen_log_file(FileHandle handle, const std::filesystem::path& path) {
    const FileHandle fresh = open_log_file(path);
    if (fresh == kNoFile) {
        detach_log_file(handle);
        return false;
    }
    // The handle's number now names the new file; a line being written at this moment goes
    // whole into the old file or whole into the new one.
    const int replaced = ::dup2(static_cast<int>(fresh), static_cast<int>(handle));
    ::close(static_cast<int>(fresh));
    return replaced >= 0;
}

void detach_log_file(FileHandle handle) {
    // The number stays taken (a writer may hold it) but names the null device, which releases
    // the file it named: a file deleted from outside is not kept alive and written on unseen.
    const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device >= 0) {
        ::dup2(null_device, static_cast<int>(handle));
        ::close(null_device);
    }
}

std::size_t append_to_log_file(FileHandle handle, const char* data, std::size_t size) {
    const int fd = static_cast<int>(handle);
    bool positioned = true;  // false for a log path that names a pipe or a terminal
    std::size_t done = 0;
    while (done < size) {
        // On a descriptor opened for appending Linux's pwrite appends too (the offset is not
        // used), as one piece like write. Unlike write it leaves the shared file position alone,
        // so threads logging at once do not queue on the lock that guards that position.
        const ssize_t written =
            positioned ? ::pwrite(fd, data + done, size - done, 0) : ::write(fd, data + done, size - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ESPIPE && positioned) {
                positioned = false;
                continue;
            }
            break;  // a full disk (or a file size limit) refuses the rest
        }
        if (written == 0) {
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

bool take_back_torn_piece(FileHandle handle, const char* data, std::size_t size) {
    // The piece is taken back only while it is still the file's end, byte for byte: a full disk
    // also refuses the other writers, so nothing is normally appended behind it. The descriptor
    // is write-only; its file is read through the process's own view of it, which reaches it
    // even when it was renamed or deleted meanwhile.
    const int fd = static_cast<int>(handle);
    const auto status = status_of(fd, "", AT_EMPTY_PATH);
    if (!status || !status->regular || status->size < size) {
        return false;
    }
    const std::string view = "/proc/self/fd/" + std::to_string(fd);
    const int reader = ::open(view.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) {
        return false;
    }
    const off_t start = static_cast<off_t>(status->size - size);
    const auto tail = std::make_unique<char[]>(size);
    const bool same = ::pread(reader, tail.get(), size, start) == static_cast<ssize_t>(size) &&
                      std::memcmp(tail.get(), data, size) == 0;
    ::close(reader);
    return same && ::ftruncate(fd, start) == 0;
}

std::optional<FileStatus> log_file_status(const std::filesystem::path& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    return status_of(AT_FDCWD, path.c_str(), 0);
}

std::optional<FileStatus> open_file_status(FileHandle handle) {
    if (handle == kNoFile) {
        return std::nullopt;
    }
    return status_of(static_cast<int>(handle), "", AT_EMPTY_PATH);
}

}  // namespace logger::detail
