#pragma once
// Test helper that holds the client's sender in one slow transfer: whatever a test queues
// meanwhile stays queued, and a shutdown during the transfer sends it in the drain.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "LoopbackHttpServer.h"
#include "PostHogClient.h"

namespace telemetrytest {

inline void occupySender(testsupport::LoopbackHttpServer& server, PostHog::Client& client) {
    using namespace std::chrono_literals;
    server.setResponseDelay(400ms);
    const auto before = server.requestCount();
    client.track("blocker", nlohmann::json::object());
    ASSERT_TRUE(server.waitForRequests(before + 1, 5s));
    server.setResponseDelay(0ms);
}

}  // namespace telemetrytest
