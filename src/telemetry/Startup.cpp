// Start-up of the client: reporting switch, defaults, distinct id, platform text, sender.
#include <chrono>
#include <utility>

#include "ClientImpl.h"
#include "Diagnostics.h"
#include "MachineID.h"
#include "PostHogBuildSettings.h"

namespace PostHog {

Client::Impl::Impl(Config configuration) : config(std::move(configuration)) {}

bool Client::Impl::initialize() {
    // A client that has been shut down stays down: its sender would not run again, so a
    // restart would only queue messages that are never sent.
    if (initialized || stopRequested) {
        return true;
    }
    if (checkOptOutFile()) {
        enabled = false;
        diag::info("Analytics disabled via ~/.posthog_optout");
    }
    if (!config.enabled) {
        enabled = false;
    }
    if (config.appName.empty()) {
        config.appName = build::kLibraryName;
    }
    if (config.appVersion.empty()) {
        config.appVersion = build::kLibraryVersion;
    }
    if (config.host.empty()) {
        config.host = build::kDefaultHost;
    }

    if (!config.distinctId.empty()) {
        distinctId = config.distinctId;
    } else {
        distinctId = MachineID::getHashedMacId();
        if (distinctId.empty()) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
            distinctId = "unknown-" + std::to_string(seconds);
        }
    }

    detectPlatform();
    worker = std::thread([this] { workerLoop(); });
    initialized = true;
    diag::info("Initialized, distinct_id: " + distinctId.substr(0, 8) + "...");
    return true;
}

}  // namespace PostHog
