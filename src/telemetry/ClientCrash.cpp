// The client's crash-report members: installing the handlers, collecting the report an
// earlier run left (sent as a "$exception" event when it concerns our image), and the two
// side files that give such a report its metadata and log lines.
#include <exception>
#include <string_view>

#include "ClientImpl.h"
#include "CrashHandler.h"
#include "CrashPlatform.h"
#include "Diagnostics.h"
#include "PostHogBuildSettings.h"

namespace PostHog {

// Ties one start to the run before it: the handlers go in first because the path that
// `loadPendingReport` reads is set by `install`. An empty `folder` selects the default folder for
// the configured app name.
void Client::installCrashHandler(const std::string& folder) {
    const std::string dir = folder.empty() ? CrashHandler::getDefaultCrashDir(impl_->config.appName) : folder;
    CrashHandler::install(dir);
    diag::info("Crash handler installed: " + CrashHandler::crashFilePath());

    const auto report = CrashHandler::loadPendingReport();
    // Without a report nothing is deleted, so side files already in the folder stay.
    if (!report) {
        return;
    }
    if (CrashHandler::hasAddressesFromOurModule(*report)) {
        diag::info("Found crash report from our module: " + report->signal);
        try {
            // Returns without queuing when the client is disabled or not initialised, and the
            // report is deleted below all the same. Initialise the client first if the report is
            // to be sent.
            impl_->trackCrashReport(*report);
        } catch (const std::exception& e) {
            // The report is consumed all the same, so it is not met again at the next start.
            diag::error(std::string("Failed to report crash: ") + e.what());
        }
    } else {
        diag::info("Ignoring crash report (not from our module): " + report->signal);
    }

    // Deletion comes last because `trackCrashReport` still reads both side files. It also means
    // that metadata and log settings for this run must be written after this method returns.
    CrashHandler::Internal::removeFile(CrashHandler::crashFilePath());
    for (const std::string& side :
         {CrashHandler::getMetadataFilePath(), CrashHandler::getLogFileConfigPath()}) {
        if (!side.empty()) {
            CrashHandler::Internal::removeFile(side);
        }
    }
}

// Each call replaces the whole file, so pass the complete set of properties and not just the
// changed ones.
void Client::setCrashMetadata(const std::map<std::string, std::string>& properties) {
    if (!CrashHandler::Internal::g_installed) {
        diag::error("Warning: setCrashMetadata called before installCrashHandler");
        return;
    }
    if (CrashHandler::saveMetadata(CrashHandler::Metadata{properties})) {
        diag::info("Crash metadata saved (" + std::to_string(properties.size()) + " properties)");
    } else {
        diag::error("Failed to save crash metadata");
    }
}

// Stores only the path and the limit. The log itself is opened at the next start that finds a
// report, so lines written to it by then count towards the tail.
void Client::setLogFile(const std::string& path, int maxLines) {
    if (CrashHandler::crashFilePath().empty()) {
        diag::error("Warning: setLogFile called before installCrashHandler");
        return;
    }
    if (CrashHandler::saveLogFileConfig(CrashHandler::LogFileConfig{path, maxLines})) {
        diag::info("Log file configured: " + path + " (max " + std::to_string(maxLines) + " lines)");
    } else {
        diag::error("Failed to save log file config");
    }
}

std::string Client::getDefaultCrashDir(const std::string& appName) {
    return CrashHandler::getDefaultCrashDir(appName);
}

std::string Client::Impl::generateCrashDescription(const CrashHandler::Report& report) const {
    return CrashHandler::generateCrashDescription(report);
}

void Client::Impl::trackCrashReport(const CrashHandler::Report& report) {
    if (!enabled || !initialized) {
        return;
    }
    nlohmann::json properties = baseProperties();
    properties["crash_from_previous_session"] = true;
    properties["crash_timestamp"] = CrashHandler::formatCrashTime(report.time);
    if (!report.loadAddress.empty()) {
        properties["load_address"] = report.loadAddress;
    }
    if (!report.execPath.empty()) {
        properties["exec_path"] = report.execPath;
    }
    // Metadata overwrites equal keys set above, such as "crash_timestamp". "$exception_list" is
    // assigned later and therefore wins over a metadata entry of that name.
    for (const auto& [key, value] : CrashHandler::loadMetadata().properties) {
        properties[key] = value;
    }

    const CrashHandler::LogFileConfig logFile = CrashHandler::loadLogFileConfig();
    if (!logFile.path.empty()) {
        std::string lines = CrashHandler::readLastLines(logFile.path, logFile.maxLines);
        // Also empty when `maxLines` is 0 or less or the log does not open; the event then goes
        // out without "recent_logs".
        if (!lines.empty()) {
            properties["recent_logs"] = std::move(lines);
            diag::info("Attached " + std::to_string(logFile.maxLines) + " lines from log file");
        }
    }

    // One raw frame per details line that holds an address, the line as it stands.
    nlohmann::json frames = nlohmann::json::array();
    // Frame lines without an address are left out. A terminate message sits in `details` too, so
    // it becomes a frame only if it contains "0x"; otherwise the frame list stays an empty array.
    CrashHandler::Internal::forEachLine(report.details, [&frames](std::string_view line) {
        if (line.find("0x") == std::string_view::npos) {
            return;
        }
        nlohmann::json frame = nlohmann::json::object();
        frame["platform"] = "custom";
        frame["lang"] = build::kLanguageTag;
        frame["function"] = std::string(line);
        frame["in_app"] = true;
        frame["resolved"] = false;
        frames.push_back(std::move(frame));
    });
    nlohmann::json exception = nlohmann::json::object();
    exception["type"] = report.signal;
    exception["value"] = generateCrashDescription(report);
    // The JSON library turns a list of pairs that each start with a string into an object, here
    // and for "stacktrace".
    exception["mechanism"] = {{"handled", false}, {"synthetic", false}};
    exception["stacktrace"] = {{"type", "raw"}, {"frames", std::move(frames)}};
    // `array` is spelled out so that a single exception still arrives as a list of one.
    properties["$exception_list"] = nlohmann::json::array({std::move(exception)});

    // True means queued, not delivered. Report text that is not valid UTF-8 gives false, and the
    // callee has then printed its own line.
    if (queueCaptureMessage(envelope("$exception", std::move(properties)), "crash report")) {
        diag::info("Queued crash report: " + report.signal);
    }
}

}  // namespace PostHog
