#pragma once
// Where the OpenFX deliverable sends its analytics: the project key and the ingestion endpoint.
//
// The shipped module takes both from the build settings FRINGELUX_POSTHOG_API_KEY and
// FRINGELUX_POSTHOG_HOST (AnalyticsSettings.cpp); the test build of the module links its own
// definition instead, so the tests can point it at their loopback server. The key is never
// logged or shown.
#include <string>

namespace fringelux::ofx {

struct AnalyticsEndpoint {
    std::string apiKey;
    std::string host;
};

AnalyticsEndpoint analyticsEndpoint();

}  // namespace fringelux::ofx
