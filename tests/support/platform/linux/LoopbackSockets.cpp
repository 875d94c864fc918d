// BSD-socket form of the loopback server's socket operations.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "LoopbackSockets.h"

namespace testsupport::net {
namespace {

int fd(Socket socket) {
    return static_cast<int>(socket);
}

}  // namespace

Socket openLoopbackListener(std::uint16_t& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        throw std::runtime_error("LoopbackHttpServer: socket failed");
    }
    // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(listener);
        throw std::runtime_error(std::string("LoopbackHttpServer: bind/listen failed: ") +
                                 std::strerror(error));
    }
    // For port 0 the kernel chose the number at bind; this reads it back for the caller.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

Socket acceptClient(Socket listener) {
    // Close-on-exec keeps a child started meanwhile from holding the connection open after we
    // close it.
    const int client = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return client < 0 ? kNoSocket : client;
}

int waitReadable(Socket first, Socket second, int timeoutMs) {
    pollfd fds[2] = {{fd(first), POLLIN, 0}, {fd(second), POLLIN, 0}};
    // With no second socket the count hides the second entry from poll.
    const nfds_t count = second == kNoSocket ? 1 : 2;
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready < 0) {
        // A signal looks like a time-out to the caller, which can simply wait again.
        return errno == EINTR ? 0 : -1;
    }
    int result = 0;
    // Tests for any bit, since poll also reports POLLHUP and POLLERR unasked; the next receive
    // then shows the close or error. Both sockets ready gives 3.
    if (fds[0].revents != 0) {
        result |= 1;
    }
    if (count == 2 && fds[1].revents != 0) {
        result |= 2;
    }
    return result;
}

long receiveSome(Socket socket, char* buffer, std::size_t size) {
    return static_cast<long>(::recv(fd(socket), buffer, size, 0));
}

long sendSome(Socket socket, const char* bytes, std::size_t size) {
    for (;;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // which would end the test process.
        const ssize_t n = ::send(fd(socket), bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return static_cast<long>(n);
    }
}

void finishAndClose(Socket socket) {
    ::shutdown(fd(socket), SHUT_WR);
    ::close(fd(socket));
}

void closeWithReset(Socket socket) {
    // Lingering switched on with a time of zero makes close drop unsent data and send the reset.
    const linger abortive{1, 0};
    ::setsockopt(fd(socket), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd(socket));
}

void closeSocket(Socket socket) {
    ::close(fd(socket));
}

Waker::Waker() {
    int ends[2] = {-1, -1};
    // Non-blocking at both ends: drain must stop at an empty pipe, and wake must not hang on a
    // full one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("LoopbackHttpServer: pipe2 failed");
    }
    read_ = ends[0];
    write_ = ends[1];
}

Waker::~Waker() {
    ::close(fd(read_));
    ::close(fd(write_));
}

void Waker::wake() {
    const char byte = 1;
    // The result is ignored because a full pipe already has bytes waiting, so the reader wakes
    // anyway.
    [[maybe_unused]] const ssize_t n = ::write(fd(write_), &byte, 1);
}

void Waker::drain() {
    char bytes[64];
    // Reads until the pipe is empty and read fails with EAGAIN, so several wake-ups collapse into
    // one.
    while (::read(fd(read_), bytes, sizeof bytes) > 0) {
    }
}

}  // namespace testsupport::net
