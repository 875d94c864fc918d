// The client's crash-report members: installing the handlers, collecting the report an
// earlier run left (sent as a "$exception" event when it concerns our image), and the two
// side files that give such a report its metadata and log lines.
//
// A report is claimed (CrashClaim.h) before it is read, so one start alone reports it. Its
// event is kept on disk beside it until a send is answered with success: a refused, reset,
// failed or unanswered send leaves it for a later start, up to a bounded number of tries.
#include <exception>
#include <string_view>
#include <utility>

#include "ClientImpl.h"
#include "CrashClaim.h"
#include "CrashHandler.h"
#include "CrashPlatform.h"
#include "Diagnostics.h"
#include "JsonText.h"
#include "PostHogBuildSettings.h"

namespace PostHog {

void Client::installCrashHandler(const std::string& folder) {
    const std::string dir = folder.empty() ? CrashHandler::getDefaultCrashDir(impl_->config.appName) : folder;
    CrashHandler::install(dir);
    diag::info("Crash handler installed: " + CrashHandler::crashFilePath());
    // Kept events first: the new report's event, kept as it is queued, waits for its own send.
    impl_->resendKeptEvents();
    impl_->collectPendingReports();
}

void Client::Impl::collectPendingReports() {
    // Claimed before it is read, so of several starts at once only one reports it.
    if (const auto claimed = CrashHandler::claimPendingReport()) {
        collectClaimedReport(*claimed);
    }
    for (const auto& claimed : CrashHandler::claimAbandonedReports()) {
        collectClaimedReport(claimed);
    }
}

void Client::Impl::collectClaimedReport(const CrashHandler::ClaimedReport& claimed) {
    bool cut = false;
    const auto report = CrashHandler::loadReportFile(claimed.report, &cut);
    if (!report) {
        if (CrashHandler::Internal::entryKind(claimed.report) ==
            CrashHandler::Internal::EntryKind::kRegular) {
            // A report file that does not open counts as none and stays where it was.
            CrashHandler::putBackClaimed(claimed);
            return;
        }
        // Something else in the report's place would keep the handler from writing any report.
        CrashHandler::clearIrregularEntry(claimed.report, CrashHandler::crashFilePath());
        CrashHandler::removeClaimed(claimed);
        return;
    }
    if (cut) {
        diag::error("Crash report longer than " + std::to_string(CrashHandler::kReportReadLimit) +
                    " bytes: only its start is read");
    }
    if (CrashHandler::hasAddressesFromOurModule(*report)) {
        diag::info("Found crash report from our module: " + report->signal);
        try {
            trackCrashReport(*report, claimed, cut);
        } catch (const std::exception& e) {
            // The report is consumed all the same, so it is not met again at the next start.
            diag::error(std::string("Failed to report crash: ") + e.what());
        }
    } else {
        diag::info("Ignoring crash report (not from our module): " + report->signal);
    }
    CrashHandler::removeClaimed(claimed);
}

void Client::Impl::resendKeptEvents() {
    if (!enabled || !initialized) {
        CrashHandler::dropKeptEvents();  // reporting off: kept reports go unsent, like a new one
        return;
    }
    for (CrashHandler::KeptEvent& event : CrashHandler::claimKeptEvents()) {
        std::string body = std::exchange(event.body, {});
        diag::info("Queued kept crash report (try " + std::to_string(event.tries) + " of " +
                   std::to_string(CrashHandler::kMaxSendTries) + ")");
        queueCrashEvent(std::move(body), std::move(event));
    }
}

void Client::Impl::queueCrashEvent(std::string body, std::optional<CrashHandler::KeptEvent> kept) {
    QueuedItem item;
    item.type = QueuedItem::kReadyRequest;
    item.url = config.host + build::kCapturePath;
    item.headers.emplace("Content-Type", "application/json");
    item.body = std::move(body);
    if (kept) {
        item.completion = [event = std::move(*kept)](bool delivered) {
            CrashHandler::finishSend(event, delivered);
        };
    }
    SendQueue::NodePtr node = SendQueue::makeItemNode(std::move(item));  // made before the lock
    {
        const std::lock_guard lock(queueMutex);
        queue.push(std::move(node));
    }
    queueCondition.notify_one();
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

void Client::Impl::trackCrashReport(const CrashHandler::Report& report,
                                    const CrashHandler::ClaimedReport& claimed, bool cut) {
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
    if (!claimed.metadata.empty()) {
        for (const auto& [key, value] : CrashHandler::loadMetadata(claimed.metadata).properties) {
            properties[key] = value;
        }
    }

    const CrashHandler::LogFileConfig logFile = claimed.logFile.empty()
                                                    ? CrashHandler::LogFileConfig{}
                                                    : CrashHandler::loadLogFileConfig(claimed.logFile);
    if (!logFile.path.empty()) {
        std::string lines = CrashHandler::readLastLines(logFile.path, logFile.maxLines);
        if (!lines.empty()) {
            properties["recent_logs"] = std::move(lines);
            diag::info("Attached " + std::to_string(logFile.maxLines) + " lines from log file");
        }
    }

    // One raw frame per details line that holds an address, the line as it stands, up to the
    // most an event carries.
    nlohmann::json frames = nlohmann::json::array();
    CrashHandler::Internal::forEachLine(report.details, [&frames, &cut](std::string_view line) {
        if (line.find("0x") == std::string_view::npos) {
            return;
        }
        if (frames.size() == CrashHandler::kMaxEventFrames) {
            cut = true;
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
    exception["mechanism"] = {{"handled", false}, {"synthetic", false}};
    exception["stacktrace"] = {{"type", "raw"}, {"frames", std::move(frames)}};
    properties["$exception_list"] = nlohmann::json::array({std::move(exception)});
    if (cut) {
        properties["crash_report_truncated"] = true;  // the event holds only part of the report
    }

    const nlohmann::json message = envelope("$exception", std::move(properties));
    std::optional<std::string> body =
        serializedOrDropped([&message] { return serializeMessage(message); }, "crash report");
    if (!body) {
        return;
    }
    // Kept on disk until a send of it is answered with success; a later start sends it again.
    auto kept = CrashHandler::keepEvent(*body);
    queueCrashEvent(std::move(*body), std::move(kept));
    diag::info("Queued crash report: " + report.signal);
}

}  // namespace PostHog
