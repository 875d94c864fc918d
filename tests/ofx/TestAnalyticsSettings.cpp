// The test build's analytics destination: taken from the environment, so that each test can point
// the module at its own loopback server. Without the variables analytics stays off (empty key).
#include <cstdlib>

#include "AnalyticsSettings.h"

namespace fringelux::ofx {

AnalyticsEndpoint analyticsEndpoint() {
    const char* key = std::getenv("FRINGELUX_TEST_POSTHOG_API_KEY");
    const char* host = std::getenv("FRINGELUX_TEST_POSTHOG_HOST");
    return {key != nullptr ? key : "", host != nullptr ? host : ""};
}

}  // namespace fringelux::ofx
