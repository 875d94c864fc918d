// The test side of the tests' analytics destination: naming the server in the environment.
#include <cstdlib>

#include "TestAnalyticsDestination.h"

namespace testsupport {

void pointAnalyticsAt(const std::string& apiKey, const std::string& host) {
    ::setenv(kAnalyticsKeyVariable, apiKey.c_str(), 1);
    ::setenv(kAnalyticsHostVariable, host.c_str(), 1);
}

}  // namespace testsupport
