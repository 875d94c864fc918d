#pragma once
// Shared pieces of the client tests: a loopback server, a configuration pointing at it and
// the platform text the client reports on this machine.
#include <sys/utsname.h>

#include <string>

#include "LoopbackHttpServer.h"
#include "PostHogClient.h"

namespace telemetrytest {

inline std::string expectedOsText() {
    struct utsname names {};
    ::uname(&names);
    return std::string("Linux x86_64 ") + names.release;
}

inline PostHog::Config configFor(const testsupport::LoopbackHttpServer& server) {
    PostHog::Config config;
    config.apiKey = "phc_test";
    config.appName = "Fringelux";
    config.appVersion = "1.3.6";
    config.host = server.baseUrl();
    config.distinctId = "tester-1";
    return config;
}

}  // namespace telemetrytest
