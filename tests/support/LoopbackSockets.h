#pragma once
// The few socket operations the loopback HTTP server needs, one form per platform
// (platform/<os>/LoopbackSockets.cpp): BSD sockets on Linux, Winsock on Windows. Every socket
// is bound to 127.0.0.1; nothing here reaches another address.
#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A listening TCP socket on 127.0.0.1; `port` 0 picks a free one and is set to it. Throws
// std::runtime_error on failure.
Socket openLoopbackListener(std::uint16_t& port);

// The next connection, or kNoSocket.
Socket acceptClient(Socket listener);

// Waits until `first` or `second` (kNoSocket: only `first`) can be read or has failed;
// `timeoutMs` < 0 waits for ever. Bit 1 for `first`, bit 2 for `second`; 0 on time-out or an
// interrupted wait; -1 on an error.
int waitReadable(Socket first, Socket second, int timeoutMs);

// Bytes received into `buffer` (at most `size`); 0 when the peer closed, < 0 on an error.
long receiveSome(Socket socket, char* buffer, std::size_t size);

// Bytes sent from `bytes` (at most `size`, at least 1 unless failed); <= 0 when the
// connection failed.
long sendSome(Socket socket, const char* bytes, std::size_t size);

// Sends every byte; false when the connection failed.
inline bool sendAll(Socket socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long n = sendSome(socket, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Ends our side of the stream (FIN) and closes the socket.
void finishAndClose(Socket socket);
// Closes with a reset (RST) instead of an orderly end.
void closeWithReset(Socket socket);
void closeSocket(Socket socket);

// Wakes a thread waiting in waitReadable on `readable()`: a pipe on Linux, a loopback
// datagram socket that sends to itself on Windows.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    Socket readable() const { return read_; }
    void wake();
    // Takes every pending wake-up.
    void drain();

private:
    Socket read_ = kNoSocket;
    Socket write_ = kNoSocket;
};

}  // namespace testsupport::net
