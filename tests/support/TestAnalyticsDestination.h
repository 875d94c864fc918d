#pragma once
// Pointing the tests' builds of the modules at a test's own analytics server.
//
// Those builds link the test form of `fringelux::analyticsDestination` (TestAnalyticsDestination.cpp
// in place of the shipped one), which reads the two variables below from the process's environment
// each time the module starts analytics. Analytics stays off unless both are set.
#include <string>

namespace testsupport {

inline constexpr const char* kAnalyticsKeyVariable = "FRINGELUX_TEST_POSTHOG_API_KEY";
inline constexpr const char* kAnalyticsHostVariable = "FRINGELUX_TEST_POSTHOG_HOST";

// Sets both variables for the module the test starts next (`host`: scheme, host and port).
void pointAnalyticsAt(const std::string& apiKey, const std::string& host);

}  // namespace testsupport
