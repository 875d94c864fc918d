// The tests' build of the module: analytics go where the test says, through the environment
// (FRINGELUX_TEST_POSTHOG_KEY, FRINGELUX_TEST_POSTHOG_HOST), so that a test can point the real
// plug-in at its loopback server. The shipped module never reads these variables.
#include <cstdlib>

#include "AnalyticsSettings.h"

namespace fringelux::ae {
namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string analyticsApiKey() {
    return fromEnvironment("FRINGELUX_TEST_POSTHOG_KEY");
}

std::string analyticsHost() {
    return fromEnvironment("FRINGELUX_TEST_POSTHOG_HOST");
}

}  // namespace fringelux::ae
