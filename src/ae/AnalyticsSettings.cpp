// The shipped module's analytics settings: the build's own key and endpoint.
#include "AnalyticsSettings.h"

#include "PostHogBuildSettings.h"

namespace fringelux::ae {

std::string analyticsApiKey() {
    return PostHog::build::kProjectApiKey;
}

std::string analyticsHost() {
    return PostHog::build::kDefaultHost;
}

}  // namespace fringelux::ae
