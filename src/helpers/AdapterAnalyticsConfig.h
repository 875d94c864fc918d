#pragma once
// The analytics configuration both host adapters start analytics with: the module's destination
// (AnalyticsDestination.h), the plug-in's name and version, analytics on, and the build identity
// (BuildIdentity.h) with the adapter's own build time. The configuration carries the key: it goes
// to `analytics::initialize` and is never logged.
#include <utility>

#include "Analytics.h"
#include "AnalyticsDestination.h"
#include "BuildIdentity.h"

namespace fringelux {

inline analytics::Config adapterAnalyticsConfig(const char* pluginName, const char* pluginVersion,
                                                const char* buildTimestamp) {
    AnalyticsDestination destination = analyticsDestination();
    analytics::Config config;
    config.apiKey = std::move(destination.apiKey);
    config.pluginName = pluginName;
    config.pluginVersion = pluginVersion;
    config.host = std::move(destination.host);
    config.enabled = true;
    config.buildCommit = build::kCommit;
    config.buildTimestamp = buildTimestamp;
    config.buildDirty = build::kDirty;
    return config;
}

}  // namespace fringelux
