#pragma once
// Where the host adapters' analytics go: the project's API key and the ingestion endpoint.
//
// A seam chosen when a module is linked, never at run time: every module links exactly one
// definition of `analyticsDestination`. The shipped modules link AnalyticsDestination.cpp, which
// returns the build settings FRINGELUX_POSTHOG_API_KEY and FRINGELUX_POSTHOG_HOST; the tests'
// builds of the modules link the test form in tests/support instead, so that each test points the
// real module at its own loopback server. An empty key leaves analytics off. The key is a secret:
// callers hand it to the analytics facade and never log or show it.
#include <string>

namespace fringelux {

struct AnalyticsDestination {
    std::string apiKey;
    std::string host;  // scheme and host, no trailing slash
};

AnalyticsDestination analyticsDestination();

}  // namespace fringelux
