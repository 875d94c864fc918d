// Linux form of the log folder's lock: flock(2) on the folder itself, so processes sharing the
// folder need no lock file of their own there. The lock goes with the descriptor.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "Logger.h"

namespace logger::detail {

FolderLock::FolderLock(const std::filesystem::path& dir) : held_(-1) {
    if (dir.empty()) {
        return;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return;
    }
    held_ = fd;
}

FolderLock::~FolderLock() {
    if (held_ >= 0) {
        ::close(static_cast<int>(held_));
    }
}

}  // namespace logger::detail
