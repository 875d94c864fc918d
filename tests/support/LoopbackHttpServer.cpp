#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr int kPollSliceMs = 50;
constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string LoopbackHttpServer::Request::header(const std::string& name) const {
    const auto found = headers.find(lowerCase(name));
    return found == headers.end() ? std::string() : found->second;
}

LoopbackHttpServer::LoopbackHttpServer() {
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("LoopbackHttpServer: pipe2 failed");
    }
    openListener();
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    wake();
    acceptThread_.join();
    std::list<Connection> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(connectionThreads_);
    }
    for (auto& connection : threads) {
        connection.thread.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

std::string LoopbackHttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::openListener() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("LoopbackHttpServer: socket failed");
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error(std::string("LoopbackHttpServer: bind/listen failed: ") + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (port_ == 0) {
        port_ = ntohs(address.sin_port);  // a re-opened listener keeps its port
    }
    listenFd_ = fd;
}

void LoopbackHttpServer::wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &byte, 1);
}

void LoopbackHttpServer::acceptLoop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (stopping_) {
                return;
            }
            // Follow the requested listening state; callers wait for this acknowledgement.
            if (!listening_ && listenFd_ >= 0) {
                ::close(listenFd_);
                listenFd_ = -1;
                changed_.notify_all();
            } else if (listening_ && listenFd_ < 0) {
                openListener();
                changed_.notify_all();
            }
        }
        pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        const nfds_t count = listenFd_ >= 0 ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            char drain[64];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
            continue;
        }
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::lock_guard lock(mutex_);
            ++connections_;
            for (auto it = connectionThreads_.begin(); it != connectionThreads_.end();) {
                if (it->done) {
                    it->thread.join();  // it has left serve(); only its exit remains
                    it = connectionThreads_.erase(it);
                } else {
                    ++it;
                }
            }
            Connection& connection = connectionThreads_.emplace_back();
            connection.thread = std::thread([this, client, self = &connection] { serve(client, self); });
        }
    }
}

void LoopbackHttpServer::serve(int fd, Connection* self) {
    struct MarkDone {
        LoopbackHttpServer* server;
        Connection* connection;
        ~MarkDone() {
            std::lock_guard lock(server->mutex_);
            connection->done = true;
        }
    } markDone{this, self};
    const auto stopping = [this] {
        std::lock_guard lock(mutex_);
        return stopping_;
    };
    std::string data;
    // Reads more bytes; false when the peer closed, on an error or when the server stops.
    const auto readMore = [&]() -> bool {
        while (!stopping()) {
            pollfd pfd{fd, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, kPollSliceMs);
            if (ready == 0 || (ready < 0 && errno == EINTR)) {
                continue;
            }
            if (ready < 0) {
                return false;
            }
            char buffer[16384];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            data.append(buffer, static_cast<std::size_t>(n));
            return data.size() <= kMaxRequestBytes;
        }
        return false;
    };

    Request request;
    bool complete = false;
    std::size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore()) {
            break;
        }
    }
    if (headerEnd != std::string::npos) {
        const std::string head = data.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const auto firstSpace = requestLine.find(' ');
        const auto secondSpace = requestLine.find(' ', firstSpace + 1);
        request.method = requestLine.substr(0, firstSpace);
        request.path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                request.headers[lowerCase(line.substr(0, colon))] = trim(line.substr(colon + 1));
            }
        }
        const std::size_t bodyLength = request.headers.count("content-length") != 0
                                           ? std::stoul(request.headers["content-length"])
                                           : 0;
        if (lowerCase(request.header("expect")) == "100-continue") {
            sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        }
        while (data.size() < headerEnd + 4 + bodyLength) {
            if (!readMore()) {
                break;
            }
        }
        if (data.size() >= headerEnd + 4 + bodyLength) {
            request.body = data.substr(headerEnd + 4, bodyLength);
            complete = true;
        }
    }

    bool reset = false;
    std::chrono::milliseconds delay{0};
    bool never = false;
    if (complete) {
        std::lock_guard lock(mutex_);
        if (resetsLeft_ > 0) {
            --resetsLeft_;
            reset = true;
        } else {
            requests_.push_back(request);
            delay = delay_;
            never = neverAnswer_;
        }
    }
    changed_.notify_all();

    if (reset) {
        const linger abortive{1, 0};  // close with RST instead of FIN
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        ::close(fd);
        return;
    }
    if (complete) {
        {
            std::unique_lock lock(mutex_);
            if (never) {
                changed_.wait(lock, [this] { return stopping_; });
            } else if (delay.count() > 0) {
                changed_.wait_for(lock, delay, [this] { return stopping_; });
            }
        }
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::size_t LoopbackHttpServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void LoopbackHttpServer::setResponseDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void LoopbackHttpServer::setNeverAnswer(bool never) {
    std::lock_guard lock(mutex_);
    neverAnswer_ = never;
}

void LoopbackHttpServer::resetNextConnections(int count) {
    std::lock_guard lock(mutex_);
    resetsLeft_ = count;
}

void LoopbackHttpServer::refuseConnections() {
    std::unique_lock lock(mutex_);
    listening_ = false;
    wake();
    changed_.wait(lock, [this] { return listenFd_ < 0; });
}

void LoopbackHttpServer::acceptConnections() {
    std::unique_lock lock(mutex_);
    listening_ = true;
    wake();
    changed_.wait(lock, [this] { return listenFd_ >= 0; });
}

}  // namespace testsupport
