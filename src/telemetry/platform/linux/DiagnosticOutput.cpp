// Linux form of the diagnostic output: each line goes to descriptor 1 or 2 past the stdio buffers,
// so a caller never waits behind another thread's line in the stream's lock. The streams are the
// host's, and the host may run with a reader that has gone (`host | head`) or one that never reads:
// a line is a progress note, so it is written only when that can happen at once, and dropped
// otherwise, without SIGPIPE and without touching the host's descriptors or signal dispositions.
//
// - Regular files and block devices never leave a writer waiting on a reader: the descriptor
//   itself is written.
// - Sockets: send(2) with MSG_DONTWAIT | MSG_NOSIGNAL.
// - Pipes, FIFOs and terminals: a description of our own, opened through /proc/self/fd with
//   O_NONBLOCK (the host's description, whose status flags it shares with everyone holding it,
//   stays as it is). Opening a pipe without a reader fails with ENXIO: the line is dropped. A line
//   of at most PIPE_BUF bytes is written whole or not at all; a longer one is written only when
//   the pipe has room for it. The write runs with SIGPIPE blocked on this thread, and a SIGPIPE it
//   raised is taken back before the mask is restored.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "Diagnostics.h"

namespace PostHog::diag::detail {
namespace {

// SIGPIPE blocked on the calling thread for the object's life; one that a write raised on this
// thread, and that was not pending before, is consumed before the old mask comes back.
class NoSigpipe {
public:
    NoSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
    }
    ~NoSigpipe() {
        if (!blocked_) {
            return;
        }
        if (!wasPending_) {
            sigset_t pending;
            sigemptyset(&pending);
            if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
                const timespec now{0, 0};
                while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
    bool blocked_ = false;
};

// Writes what `writeSome(data, size)` takes (a write or send call's result); stops at the
// first refusal.
template <class WriteSome>
void writeAvailable(const WriteSome& writeSome, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = writeSome(data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // full (EAGAIN), broken (EPIPE) or closed: the rest of the line is lost
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Room in a pipe for a line longer than PIPE_BUF, which the kernel may otherwise split.
bool pipeHasRoom(int fd, std::size_t size) {
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    int queued = 0;
    if (capacity < 0 || ::ioctl(fd, FIONREAD, &queued) != 0) {
        return false;
    }
    return static_cast<std::size_t>(capacity) >= static_cast<std::size_t>(queued) + size;
}

void writeNonBlocking(int fd, const struct stat& target, std::string_view line) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int own = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own < 0) {
        return;  // no reader (ENXIO), or no way to write without waiting: dropped
    }
    if (!S_ISFIFO(target.st_mode) || line.size() <= PIPE_BUF || pipeHasRoom(own, line.size())) {
        const NoSigpipe guard;
        writeAvailable([own](const char* data, std::size_t size) { return ::write(own, data, size); },
                       line.data(), line.size());
    }
    ::close(own);
}

// The calling thread is the host's: its errno is as it was when the line is done.
class KeepErrno {
public:
    KeepErrno() : saved_(errno) {}
    ~KeepErrno() { errno = saved_; }
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;

private:
    int saved_;
};

}  // namespace

void writeLine(Stream stream, std::string_view line) {
    const KeepErrno keep;
    const int fd = stream == Stream::kError ? STDERR_FILENO : STDOUT_FILENO;
    struct stat target {};
    if (::fstat(fd, &target) != 0) {
        return;  // closed: nobody to tell
    }
    if (S_ISSOCK(target.st_mode)) {
        writeAvailable([fd](const char* data,
                            std::size_t size) { return ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL); },
                       line.data(), line.size());
    } else if (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode)) {
        writeNonBlocking(fd, target, line);
    } else {
        // A file: no reader to wait for, no SIGPIPE.
        writeAvailable([fd](const char* data, std::size_t size) { return ::write(fd, data, size); },
                       line.data(), line.size());
    }
}

}  // namespace PostHog::diag::detail
