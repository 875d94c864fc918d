/*
 * One accept thread owns the listening socket and starts a thread per client, which reads one
 * request and then answers, resets or just closes. Setters, getters and these threads share their
 * state under mutex_, and changed_ carries news both ways: request read, listener opened or
 * closed, server stopping. A thread blocked on a socket does not notice changed_, so the accept
 * thread is also woken through waker_, while client threads look at stopping_ between short waits.
 */
#include "LoopbackHttpServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "LoopbackSockets.h"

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

}  // namespace

std::string LoopbackHttpServer::Request::header(const std::string& name) const {
    const auto found = headers.find(lowerCase(name));
    return found == headers.end() ? std::string() : found->second;
}

LoopbackHttpServer::LoopbackHttpServer() : waker_(std::make_unique<net::Waker>()) {
    openListener();
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, or a thread that has just tested stopping_ and is about to wait
        // could miss the notification.
        stopping_ = true;
    }
    changed_.notify_all();
    wake();
    acceptThread_.join();
    std::list<Connection> threads;
    {
        std::lock_guard lock(mutex_);
        // With the accept thread ended, the list can gain no entries. It is joined outside the
        // lock because each ending thread needs mutex_ to set done; the swap moves no nodes, so
        // their Connection pointers stay valid.
        threads.swap(connectionThreads_);
    }
    for (auto& connection : threads) {
        connection.thread.join();
    }
    if (listenFd_ != net::kNoSocket) {
        net::closeSocket(listenFd_);
    }
}

std::string LoopbackHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::openListener() {
    std::uint16_t port = port_;  // a re-opened listener keeps its port
    listenFd_ = net::openLoopbackListener(port);
    port_ = port;
}

void LoopbackHttpServer::wake() {
    waker_->wake();
}

void LoopbackHttpServer::acceptLoop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (stopping_) {
                return;
            }
            // Follow the requested listening state; callers wait for this acknowledgement.
            if (!listening_ && listenFd_ != net::kNoSocket) {
                net::closeSocket(listenFd_);
                listenFd_ = net::kNoSocket;
                changed_.notify_all();
            } else if (listening_ && listenFd_ == net::kNoSocket) {
                openListener();
                changed_.notify_all();
            }
        }
        // listenFd_ is read without the lock because this thread alone changes it while it runs.
        // The wait has no time limit, so a change of stopping_ or listening_ must be followed by
        // wake().
        const int ready = net::waitReadable(waker_->readable(), listenFd_, -1);
        if (ready <= 0) {
            continue;
        }
        // Both can be ready at once (1 + 2 = 3). The wake-up goes first, so a stop or refusal
        // takes effect before a waiting client is accepted.
        if ((ready & 1) != 0) {
            waker_->drain();
            continue;
        }
        if ((ready & 2) != 0) {
            const net::Socket client = net::acceptClient(listenFd_);
            if (client == net::kNoSocket) {
                continue;
            }
            std::lock_guard lock(mutex_);
            ++connections_;
            // done is set under mutex_, so a thread seen as done here needs the lock no more, and
            // joining it with the lock held cannot deadlock.
            for (auto it = connectionThreads_.begin(); it != connectionThreads_.end();) {
                if (it->done) {
                    it->thread.join();  // it has left serve(); only its exit remains
                    it = connectionThreads_.erase(it);
                } else {
                    ++it;
                }
            }
            // A list keeps this entry's address while others come and go. The new thread cannot
            // mark it done before its thread member is assigned, as that needs the mutex held
            // here.
            Connection& connection = connectionThreads_.emplace_back();
            connection.thread = std::thread([this, client, self = &connection] { serve(client, self); });
        }
    }
}

void LoopbackHttpServer::serve(net::Socket fd, Connection* self) {
    // Declared first and so destroyed last, on every return; the locks taken further down are
    // released by then.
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
            // A silent client is waited for in 50 ms slices, so an idle connection cannot hold up
            // the join in the destructor.
            const int ready = net::waitReadable(fd, net::kNoSocket, kPollSliceMs);
            if (ready == 0) {
                continue;
            }
            if (ready < 0) {
                return false;
            }
            char buffer[16384];
            const long n = net::receiveSome(fd, buffer, sizeof buffer);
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
    // Searching from the start each time also finds a blank line split between two reads.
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
        // In "POST /e/ HTTP/1.1" the spaces are at 4 and 8, so the path is the 3 characters from
        // 5.
        request.path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                request.headers[lowerCase(line.substr(0, colon))] = trim(line.substr(colon + 1));
            }
        }
        const std::size_t bodyLength =
            request.headers.count("content-length") != 0 ? std::stoul(request.headers["content-length"]) : 0;
        // Such a client may hold its body back until told to go on; without this the loop below
        // could wait for bytes that are not coming.
        if (lowerCase(request.header("expect")) == "100-continue") {
            net::sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        }
        // The 4 counts the "\r\n\r\n" after the headers: with headerEnd at 100 and a length of 20,
        // 124 bytes are needed.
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
    std::string responseBody;
    int status = 200;
    if (complete) {
        // Recording the request and copying the settings under one lock fixes this answer: a
        // setter called later affects later requests. Only a complete request uses up a reset.
        std::lock_guard lock(mutex_);
        if (resetsLeft_ > 0) {
            --resetsLeft_;
            reset = true;
        } else {
            requests_.push_back(request);
            delay = delay_;
            never = neverAnswer_;
            responseBody = responseBody_;
            status = responseStatus_;
        }
    }
    // Waiters with different conditions share changed_, so all are woken and each tests its own.
    changed_.notify_all();

    if (reset) {
        net::closeWithReset(fd);
        return;
    }
    if (complete) {
        {
            std::unique_lock lock(mutex_);
            // Waiting on changed_ instead of sleeping lets the destructor cut the hold short; the
            // answer is then still sent.
            if (never) {
                changed_.wait(lock, [this] { return stopping_; });
            } else if (delay.count() > 0) {
                changed_.wait_for(lock, delay, [this] { return stopping_; });
            }
        }
        const std::string statusLine = status == 200 ? "200 OK" : std::to_string(status) + " Status";
        net::sendAll(fd, "HTTP/1.1 " + statusLine +
                             "\r\nContent-Length: " + std::to_string(responseBody.size()) +
                             "\r\nConnection: close\r\n\r\n" + responseBody);
    }
    // An incomplete request comes straight here: it is neither recorded nor given a final answer.
    net::finishAndClose(fd);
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

void LoopbackHttpServer::setResponseBody(std::string body) {
    std::lock_guard lock(mutex_);
    responseBody_ = std::move(body);
}

void LoopbackHttpServer::setResponseStatus(int status) {
    std::lock_guard lock(mutex_);
    responseStatus_ = status;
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
    // The wait gives up mutex_, which the accept thread needs to close the socket; once this
    // returns, the port no longer listens.
    changed_.wait(lock, [this] { return listenFd_ == net::kNoSocket; });
}

void LoopbackHttpServer::acceptConnections() {
    std::unique_lock lock(mutex_);
    listening_ = true;
    wake();
    changed_.wait(lock, [this] { return listenFd_ != net::kNoSocket; });
}

}  // namespace testsupport
