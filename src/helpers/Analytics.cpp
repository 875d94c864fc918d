// The analytics facade over the process's single PostHog client.
#include "Analytics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "CrashPlatform.h"
#include "Logger.h"
#include "PostHogBuildSettings.h"
#include "PostHogClient.h"

namespace analytics {

namespace {

// Guards the client pointer, configuration, GPU texts and initialized flag below. It is not
// recursive, so a function holding it may call the helpers marked as needing it, but never another
// function here that locks for itself, such as `track`.
std::mutex g_mutex;
std::unique_ptr<PostHog::Client> g_client;
Config g_config;
std::string g_gpuName;
std::string g_gpuBackend;
bool g_initialized = false;

using Properties = std::map<std::string, std::string>;

// "[<file>:<line>:<function>] " for log lines that say where they come from.
std::string callSite(const char* file, int line, const char* function) {
    // The search finds the last slash, hence the step of one past it; a path without a slash is
    // used whole. "src/a.cpp", 12 and "f" give "[a.cpp:12:f] ".
    const char* base = std::strrchr(file, '/');
    return "[" + std::string(base != nullptr ? base + 1 : file) + ":" + std::to_string(line) + ":" +
           function + "] ";
}

// Decided once per process; g_mutex held.
bool isInternalUser() {
    // -1 means undecided, 0 no and 1 yes. The plain static needs no atomic because callers hold
    // the lock.
    static std::int32_t cached = -1;
    if (cached != -1) {
        return cached == 1;
    }
    const char* env = std::getenv("QOV_INTERNAL_USER");
    // Only the exact text "1" settles the answer here. Any other value, "0" included, falls
    // through to the marker check, so the variable can turn the flag on but not off.
    if (env != nullptr && std::strcmp(env, "1") == 0) {
        cached = 1;
    } else {
        cached = detail::internalMarkerPresent() ? 1 : 0;
    }
    return cached == 1;
}

// g_mutex held.
void addStandardMetadata(Properties& properties) {
    // Assignment replaces an entry of the same key, so these values win over whatever the caller
    // put in the map. Optional facts that are empty are left out instead of being sent as empty
    // strings.
    properties["plugin_name"] = g_config.pluginName;
    properties["plugin_version"] = g_config.pluginVersion;
    if (!g_config.buildCommit.empty()) {
        properties["build_commit"] = g_config.buildCommit;
    }
    if (!g_config.buildTimestamp.empty()) {
        properties["build_timestamp"] = g_config.buildTimestamp;
    }
    if (g_config.buildDirty) {
        properties["build_dirty"] = "true";
    }
    properties["is_internal_user"] = isInternalUser() ? "true" : "false";
    if (!g_gpuName.empty()) {
        properties["gpu_name"] = g_gpuName;
    }
    if (!g_gpuBackend.empty()) {
        properties["gpu_backend"] = g_gpuBackend;
    }
}

// Every value becomes a JSON string, so "true" stays text and not a boolean. Starting from
// `object()` makes an empty map give {} where a default-constructed value would be null.
nlohmann::json toJson(const Properties& properties) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : properties) {
        object[key] = value;
    }
    return object;
}

}  // namespace

Config::Config() : host(PostHog::build::kDefaultHost) {}

namespace detail {

// Lists each folder prefix of a path, parents first, so that they can be created in order: "/a/b"
// gives "/", "/a/" and "/a/b". A trailing slash adds no extra level, and an empty path gives an
// empty list.
std::vector<std::string> folderLevels(const std::string& path) {
    std::vector<std::string> levels;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || i + 1 == path.size()) {
            levels.push_back(path.substr(0, i + 1));
        }
    }
    return levels;
}

}  // namespace detail

// Returns true when a client is running afterwards. A repeated call keeps the first client and
// ignores the new configuration; after a failure the flag is still false, so a later call may try
// again.
bool initialize(const Config& config) {
    const std::lock_guard lock(g_mutex);
    if (g_initialized) {
        logger::log(logger::lvl::warn) << "Analytics already initialized";
        return true;
    }
    if (config.apiKey.empty()) {
        logger::log(logger::lvl::err) << "Analytics: API key is empty, disabled";
        return false;
    }
    // Stored before the client exists, because the metadata helpers read this copy and not the
    // argument.
    g_config = config;
    try {
        PostHog::Config clientConfig;
        clientConfig.apiKey = config.apiKey;
        clientConfig.appName = config.pluginName;
        clientConfig.appVersion = config.pluginVersion;
        clientConfig.host = config.host;
        clientConfig.enabled = config.enabled;
        clientConfig.flushIntervalMs = 30000;
        clientConfig.maxBatchSize = 10;
        clientConfig.maxQueueSize = 1000;
        g_client = std::make_unique<PostHog::Client>(clientConfig);
        if (!g_client->initialize()) {
            logger::log(logger::lvl::err) << "Failed to initialize PostHog client";
            g_client.reset();
            return false;
        }
        g_initialized = true;
        std::string line = "Analytics initialized for " + config.pluginName + " v" + config.pluginVersion;
        if (!config.buildCommit.empty()) {
            line += " (" + config.buildCommit + (config.buildDirty ? "-dirty" : "") + ")";
        }
        if (isInternalUser()) {
            line += " [internal user]";
        }
        logger::log(logger::lvl::info) << line;
        return true;
    } catch (const std::exception& e) {
        logger::log(logger::lvl::err) << "Analytics init exception: " << e.what();
        // Something after the client's start may also throw, so both the client and the flag are
        // put back to the state before the call.
        g_client.reset();
        g_initialized = false;
        return false;
    }
}

// Does nothing until `initialize` has succeeded, since the handler belongs to the client. An empty
// folder selects the default reports folder.
void installCrashHandler(const std::string& folder) {
    const std::lock_guard lock(g_mutex);
    if (!g_client) {
        return;
    }
    const std::string dir = folder.empty() ? getCrashReportsDir() : folder;
    for (const std::string& level : detail::folderLevels(dir)) {
        PostHog::CrashHandler::Internal::makeFolder(level);  // an existing level is fine; other failures too
    }
    g_client->installCrashHandler(dir);
    const std::string logPath = logger::detail::log_path().string();
    if (!logPath.empty()) {
        g_client->setLogFile(logPath, 50);
        logger::log(logger::lvl::debug)
            << callSite(__FILE__, __LINE__, __func__) << "Crash handler: log file set to " << logPath;
    }
    logger::log(logger::lvl::info) << "Crash handler installed, reports dir: " << dir;
}

// Splits a text of the form "name [backend]". For "GPU A [Vulkan]" the bracket pair is found at 5,
// the backend starts at 7 and has 14 - 1 - 7 = 6 characters. Searching from the end keeps an
// earlier " [" inside the name.
void setGPUInfo(const std::string& adapterText) {
    const std::lock_guard lock(g_mutex);
    const std::size_t open = adapterText.rfind(" [");
    if (open != std::string::npos && !adapterText.empty() && adapterText.back() == ']') {
        g_gpuName = adapterText.substr(0, open);
        const std::size_t nameStart = open + 2;
        g_gpuBackend = adapterText.substr(nameStart, adapterText.size() - 1 - nameStart);
    } else {
        g_gpuName = adapterText;
        // Without a suffix the backend is cleared, so one from an earlier call is not paired with
        // the new name.
        g_gpuBackend.clear();
    }
}

void track(const std::string& event, const Properties& properties) {
    const std::lock_guard lock(g_mutex);
    if (!g_client || !g_client->isEnabled()) {
        return;
    }
    // Works on a copy and adds only the plug-in's name and version, which replace the caller's
    // entries of those keys. The fuller metadata must already be in `properties` if an event needs
    // it.
    Properties merged = properties;
    merged["plugin_name"] = g_config.pluginName;
    merged["plugin_version"] = g_config.pluginVersion;
    g_client->track(event, toJson(merged));
}

// Takes the lock in three separate stretches because `track` in the middle locks for itself. GPU
// fields appear only if `setGPUInfo` ran before this call.
void trackPluginStarted(const std::string& hostApp, const std::string& hostVersion) {
    Properties eventProperties;
    {
        const std::lock_guard lock(g_mutex);
        if (!hostApp.empty()) {
            eventProperties["host_app"] = hostApp;
        }
        if (!hostVersion.empty()) {
            eventProperties["host_version"] = hostVersion;
        }
        addStandardMetadata(eventProperties);
    }
    track("plugin_started", eventProperties);
    {
        const std::lock_guard lock(g_mutex);
        if (g_client) {
            Properties person;
            person["plugin_name"] = g_config.pluginName;
            person["plugin_version"] = g_config.pluginVersion;
            person["is_internal_user"] = isInternalUser() ? "true" : "false";
            if (!g_gpuName.empty()) {
                person["gpu_name"] = g_gpuName;
            }
            if (!g_gpuBackend.empty()) {
                person["gpu_backend"] = g_gpuBackend;
            }
            g_client->setPersonProperties(person, false);
            // The crash metadata is the same map as the start event's, host name and version
            // included when given.
            g_client->setCrashMetadata(eventProperties);
        }
    }
    {
        const std::lock_guard lock(g_mutex);
        if (g_client) {
            // The lock is held during the flush, so other calls into this facade wait until it
            // returns.
            g_client->flush(2000);
        }
    }
}

void trackError(const std::string& type, const std::string& message, const std::string& component,
                const Properties& properties) {
    const std::lock_guard lock(g_mutex);
    if (!g_client || !g_client->isEnabled()) {
        return;
    }
    Properties merged = properties;
    // Added after the copy, so the standard values replace the caller's entries of the same keys.
    addStandardMetadata(merged);
    merged["recent_logs"] = logger::get_recent_log_lines(50);
    g_client->trackException(type, message, component, merged);
}

void shutdown() {
    Properties metadata;
    PostHog::Client* client = nullptr;
    {
        const std::lock_guard lock(g_mutex);
        if (!g_client) {
            return;
        }
        addStandardMetadata(metadata);
        // A borrowed pointer: `g_client` keeps ownership and is reset only after the client's own
        // shutdown has returned.
        client = g_client.get();
    }
    // The lock is free while the client drains: its sender never takes it, and shutdown is
    // the last call, so nothing else uses the client meanwhile.
    client->track("plugin_finished", toJson(metadata));
    logger::log(logger::lvl::info) << "Analytics shutting down...";
    client->shutdown();
    const std::lock_guard lock(g_mutex);
    g_client.reset();
    g_initialized = false;
}

bool isEnabled() {
    const std::lock_guard lock(g_mutex);
    return g_initialized && g_client && g_client->isEnabled();
}

void flush(int timeoutMs) {
    const std::lock_guard lock(g_mutex);
    if (g_client) {
        g_client->flush(timeoutMs);
    }
}

std::string getDistinctId() {
    const std::lock_guard lock(g_mutex);
    // Without a client the result is an empty string, so callers need no check beforehand.
    return g_client ? g_client->getDistinctId() : std::string();
}

}  // namespace analytics
