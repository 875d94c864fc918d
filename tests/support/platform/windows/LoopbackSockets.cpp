// Winsock form of the loopback server's socket operations.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "LoopbackSockets.h"

namespace testsupport::net {
namespace {

// INVALID_SOCKET has all bits set, which as a signed Socket is -1, the same as kNoSocket, so
// converting either way keeps the meaning.
SOCKET sock(Socket socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock is started once for the process and left running until it ends.
void startWinsock() {
    // A local static is initialised once even when threads race to it. If the start throws, it
    // stays uninitialised and the next call tries again.
    static const bool started = [] {
        WSADATA data{};
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            throw std::runtime_error("LoopbackHttpServer: WSAStartup failed");
        }
        return true;
    }();
    (void)started;
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Makes both the listener and the Waker's read end. `port` goes in as the wish and comes out as
// the port in use, so 0 returns the number the system picked.
Socket bound(int type, std::uint16_t& port) {
    // Must come before the first socket call, which fails until Winsock is started.
    startWinsock();
    const SOCKET s = ::socket(AF_INET, type, 0);
    if (s == INVALID_SOCKET) {
        throw std::runtime_error("LoopbackHttpServer: socket failed");
    }
    // Exclusive use: no other socket may take over the port while we hold it.
    const BOOL on = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address = loopback(port);
    // Datagram sockets have no listening state, so the type check skips listen for them.
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (type == SOCK_STREAM && ::listen(s, 64) != 0)) {
        // Saved first, because closesocket may replace the last error.
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        throw std::runtime_error("LoopbackHttpServer: bind/listen failed: WSA error " +
                                 std::to_string(error));
    }
    int length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return static_cast<Socket>(s);
}

}  // namespace

Socket openLoopbackListener(std::uint16_t& port) {
    return bound(SOCK_STREAM, port);
}

Socket acceptClient(Socket listener) {
    const SOCKET client = ::accept(sock(listener), nullptr, nullptr);
    return client == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(client);
}

int waitReadable(Socket first, Socket second, int timeoutMs) {
    WSAPOLLFD fds[2] = {{sock(first), POLLRDNORM, 0}, {sock(second), POLLRDNORM, 0}};
    // With no second socket the count hides the second entry from the poll.
    const ULONG count = second == kNoSocket ? 1 : 2;
    const int ready = ::WSAPoll(fds, count, timeoutMs);
    // Unlike the Linux form there is no interrupted wait to tell apart, so a negative result is an
    // error.
    if (ready < 0) {
        return -1;
    }
    int result = 0;
    // Any bit counts, since hang-ups and errors are reported unasked; the next receive then shows
    // which it was. Both sockets ready gives 3.
    if (fds[0].revents != 0) {
        result |= 1;
    }
    if (count == 2 && fds[1].revents != 0) {
        result |= 2;
    }
    return result;
}

long receiveSome(Socket socket, char* buffer, std::size_t size) {
    // Winsock takes the length as an int, so a larger size is cut to the greatest int instead of
    // turning negative.
    const int capped = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
    return ::recv(sock(socket), buffer, capped, 0);
}

long sendSome(Socket socket, const char* bytes, std::size_t size) {
    // The caller sends what is left: of 3000000000 bytes the first call offers 2147483647, and if
    // all are taken sendAll's next round offers 852516353.
    const int chunk = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
    return ::send(sock(socket), bytes, chunk, 0);
}

void finishAndClose(Socket socket) {
    ::shutdown(sock(socket), SD_SEND);
    ::closesocket(sock(socket));
}

void closeWithReset(Socket socket) {
    // Lingering switched on with a time of zero makes closesocket drop unsent data and send the
    // reset.
    const linger abortive{1, 0};
    ::setsockopt(sock(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
                 sizeof abortive);
    ::closesocket(sock(socket));
}

void closeSocket(Socket socket) {
    ::closesocket(sock(socket));
}

Waker::Waker() {
    std::uint16_t port = 0;
    // Comes first for two reasons: it starts Winsock for the plain socket call below, and it fills
    // in the port that the write end needs as its target.
    read_ = bound(SOCK_DGRAM, port);
    write_ = static_cast<Socket>(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in target = loopback(port);
    // Connecting a datagram socket sends nothing; it only fixes the destination, so wake can use
    // send without an address.
    if (sock(write_) == INVALID_SOCKET ||
        ::connect(sock(write_), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::closesocket(sock(read_));
        throw std::runtime_error("LoopbackHttpServer: wake socket failed");
    }
    // FIONBIO's value does not fit the signed parameter; the bits are what Winsock expects.
    u_long nonBlocking = 1;
    ::ioctlsocket(sock(read_), static_cast<long>(static_cast<std::uint32_t>(FIONBIO)), &nonBlocking);
}

Waker::~Waker() {
    ::closesocket(sock(read_));
    ::closesocket(sock(write_));
}

void Waker::wake() {
    // The datagram carries a byte because an empty one would make recv return 0 and end drain's
    // loop early.
    const char byte = 1;
    ::send(sock(write_), &byte, 1, 0);
}

void Waker::drain() {
    char bytes[64];
    // Each recv takes one datagram, however large the buffer, so the loop runs once per pending
    // wake-up. It ends when recv fails on the empty queue, which needs the read end to be
    // non-blocking; otherwise it would wait here for the next wake-up.
    while (::recv(sock(read_), bytes, sizeof bytes, 0) > 0) {
    }
}

}  // namespace testsupport::net
