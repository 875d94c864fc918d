/*
 * Builds the client's settings: the constructor sets the built-in host, and `fromEnv` then lets
 * environment variables replace it and fill three other fields.
 */
#include <cstdlib>

#include "PostHogBuildSettings.h"
#include "PostHogClient.h"

namespace PostHog {

Config::Config() : host(build::kDefaultHost) {}

Config Config::fromEnv() {
    Config config;
    const auto take = [](const char* name, std::string& field) {
        const char* value = std::getenv(name);
        // A variable set to nothing counts as unset, so the default host survives.
        if (value != nullptr && *value != '\0') {
            field = value;
        }
    };
    take("POSTHOG_API_KEY", config.apiKey);
    take("POSTHOG_HOST", config.host);
    take("POSTHOG_APP_NAME", config.appName);
    take("POSTHOG_APP_VERSION", config.appVersion);
    return config;
}

}  // namespace PostHog
