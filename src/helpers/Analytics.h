#pragma once
// The analytics facade: the one entry through which the host adapters use telemetry.
//
// It owns the process's single PostHog client, adds the standard metadata (plug-in name and
// version, build, internal-user flag, GPU) to what it sends, and serialises every operation
// behind one global lock, which is taken before the client's queue lock and never the other
// way round. `shutdown` releases that lock while the client drains and joins its sender, so
// it must be the last call (global set-down, unload) and must not overlap any other call.
//
// Only `initialize` catches exceptions; anything else raised below passes to the caller with
// the lock released. Without a started client every operation does nothing.
#include <map>
#include <string>
#include <vector>

namespace analytics {

struct Config {
    std::string apiKey;         // empty refuses start-up
    std::string pluginName;     // the client's appName, and "plugin_name"
    std::string pluginVersion;  // the client's appVersion, and "plugin_version"
    std::string host;           // the ingestion endpoint (scheme and host)
    bool enabled = true;
    std::string buildCommit;
    std::string buildTimestamp;
    bool buildDirty = false;

    Config();
};

bool initialize(const Config& config);
// Creates the folder (every level; empty means getCrashReportsDir()), installs the crash
// handlers, reports what a crashed earlier run left, and names the log file for reports.
void installCrashHandler(const std::string& folder = {});
// Takes the GPU engine's adapter text "<name> [<backend>]".
void setGPUInfo(const std::string& adapterText);
void trackPluginStarted(const std::string& hostApp, const std::string& hostVersion);
void track(const std::string& event, const std::map<std::string, std::string>& properties = {});
void trackError(const std::string& type, const std::string& message, const std::string& component,
                const std::map<std::string, std::string>& properties = {});
void shutdown();
bool isEnabled();
void flush(int timeoutMs);
std::string getDistinctId();
// The per-user crash-reports folder ending in "Quorvane/CrashReports". Takes no lock.
std::string getCrashReportsDir();

namespace detail {
// The prefixes `installCrashHandler` creates, in order: after each "/" and the whole path.
std::vector<std::string> folderLevels(const std::string& path);
// Platform form of the internal-user marker: whether HOME's marker file opens.
bool internalMarkerPresent();
}  // namespace detail

}  // namespace analytics
