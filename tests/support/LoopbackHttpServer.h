#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests that point real clients at it.
//
// It listens on a free port from construction until destruction, serves every connection
// on a thread of its own, and records each complete request it has read (method, path,
// headers, body) in arrival order. It answers "200 OK" with an empty body and closes the
// connection ("Expect: 100-continue" is honoured); setResponseBody changes the body and
// setResponseStatus the status (say 500). Behaviours for failure tests:
// - setResponseDelay: answer only after a delay (requests are recorded when read, before it);
//   setNeverAnswer(true) holds the answer of every request read while it is set until the
//   server is destroyed;
// - resetNextConnections(n): the next n connections are read and then reset (RST), and are
//   not recorded;
// - refuseConnections(): stop listening (connections are refused) until acceptConnections()
//   listens again on the same port.
// All members are thread-safe. Destruction stops all connection threads promptly.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSockets.h"

namespace testsupport {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;                            // request target as sent, e.g. "/i/v0/e/"
        std::map<std::string, std::string> headers;  // names lower-cased, values trimmed
        std::string body;

        // The header's value ("" when absent); the name is matched case-insensitively.
        std::string header(const std::string& name) const;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>", without trailing slash.
    std::string baseUrl() const;

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // Waits until at least `count` requests are recorded; false on time-out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Connections accepted so far (recorded, reset or still open).
    std::size_t connectionCount() const;

    // Body of the "200 OK" answers (empty by default).
    void setResponseBody(std::string body);
    // Status of the answers (200 by default).
    void setResponseStatus(int status);
    void setResponseDelay(std::chrono::milliseconds delay);
    void setNeverAnswer(bool never);
    void resetNextConnections(int count);
    void refuseConnections();
    void acceptConnections();

private:
    struct Connection {
        std::thread thread;
        bool done = false;
    };

    void acceptLoop();
    void serve(net::Socket fd, Connection* self);
    void openListener();
    void wake();

    std::uint16_t port_ = 0;
    net::Socket listenFd_ = net::kNoSocket;
    std::unique_ptr<net::Waker> waker_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Request> requests_;
    std::size_t connections_ = 0;
    std::chrono::milliseconds delay_{0};
    std::string responseBody_;
    int responseStatus_ = 200;
    bool neverAnswer_ = false;
    int resetsLeft_ = 0;
    bool listening_ = true;
    bool stopping_ = false;
    std::list<Connection> connectionThreads_;  // finished ones are joined as new ones arrive
    std::thread acceptThread_;
};

}  // namespace testsupport
