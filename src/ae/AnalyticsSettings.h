#pragma once
// Where the adapter's analytics go: the project key and the ingestion endpoint. The shipped module
// takes both from the build settings (FRINGELUX_POSTHOG_API_KEY, FRINGELUX_POSTHOG_HOST); the test
// build of the module links its own definition instead. The key is never printed or logged.
#include <string>

namespace fringelux::ae {

std::string analyticsApiKey();
std::string analyticsHost();

}  // namespace fringelux::ae
