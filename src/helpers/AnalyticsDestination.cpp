// The shipped modules' analytics destination: the key and endpoint this build was configured with.
#include "AnalyticsDestination.h"

#include "PostHogBuildSettings.h"

namespace fringelux {

AnalyticsDestination analyticsDestination() {
    return {PostHog::build::kProjectApiKey, PostHog::build::kDefaultHost};
}

}  // namespace fringelux
