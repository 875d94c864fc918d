/*
 * Builds the endpoint afresh on each call from two compile-time constants.
 */
#include "AnalyticsSettings.h"

#include "PostHogBuildSettings.h"

namespace fringelux::ofx {

AnalyticsEndpoint analyticsEndpoint() {
    return {PostHog::build::kProjectApiKey, PostHog::build::kDefaultHost};
}

}  // namespace fringelux::ofx
