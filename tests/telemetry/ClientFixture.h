#pragma once
// Shared pieces of the client tests: a loopback server, a configuration pointing at it,
// the platform text the client reports on this machine and readers of what was sent.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "PostHogClient.h"

namespace telemetrytest {

#if defined(_WIN32)
inline std::string expectedOsText() {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) == FALSE) {
        return "Windows x64 ";
    }
    return "Windows x64 " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
           "." + std::to_string(info.dwBuildNumber);
}
// The variable that names the folder of the user's marker files.
inline constexpr const char* kProfileVariable = "USERPROFILE";
#else
inline std::string expectedOsText() {
    struct utsname names {};
    ::uname(&names);
    return std::string("Linux x86_64 ") + names.release;
}
inline constexpr const char* kProfileVariable = "HOME";
#endif

inline PostHog::Config configFor(const testsupport::LoopbackHttpServer& server) {
    PostHog::Config config;
    config.apiKey = "phc_test";
    config.appName = "Fringelux";
    config.appVersion = "1.3.6";
    config.host = server.baseUrl();
    config.distinctId = "tester-1";
    return config;
}

// The "stringValue" bodies of the log records of one log request, in order.
inline std::vector<std::string> logBodies(const testsupport::LoopbackHttpServer::Request& request) {
    std::vector<std::string> bodies;
    const auto json = nlohmann::json::parse(request.body);
    for (const auto& record : json["resourceLogs"][0]["scopeLogs"][0]["logRecords"]) {
        bodies.push_back(record["body"]["stringValue"].get<std::string>());
    }
    return bodies;
}

// One INFO record per body, in order.
inline void logAll(PostHog::Client& client, std::initializer_list<const char*> bodies) {
    for (const char* body : bodies) {
        client.logInfo(body);
    }
}

}  // namespace telemetrytest
