// The tests' analytics destination, linked into the tests' builds of the modules in place of the
// shipped one: the key and endpoint come from the environment (TestAnalyticsDestination.h), so
// each test points the real module at its own loopback server.
//
// Without both variables analytics stays off (empty key): a key alone would send to the build's
// default endpoint, off this machine.
#include "TestAnalyticsDestination.h"

#include <cstdlib>

#include "AnalyticsDestination.h"

namespace fringelux {

AnalyticsDestination analyticsDestination() {
    const char* key = std::getenv(testsupport::kAnalyticsKeyVariable);
    const char* host = std::getenv(testsupport::kAnalyticsHostVariable);
    if (key == nullptr || host == nullptr || *host == '\0') {
        return {};
    }
    return {key, host};
}

}  // namespace fringelux
