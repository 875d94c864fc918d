/*
 * Ownership of a crash-folder entry is settled by renaming it: the name carries kind, try count,
 * time and a unique id, and a failed rename means the entry is left alone. Reports go through
 * `claimReport`, then end in `removeClaimed` or `putBackClaimed`. Event bodies start in
 * `keepEvent` or `claimKeptEvents` under a sending name, and `finishSend` then deletes them or
 * gives them a retry name. The state lives in the file names, so a later process can rebuild it by
 * listing the folder through `forEachKeptEntry`. Entries are read only after their rename
 * succeeded.
 */
#include "CrashClaim.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "CrashHandler.h"
#include "CrashPlatform.h"
#include "Diagnostics.h"

namespace PostHog::CrashHandler {
namespace {

using Internal::EntryKind;

// A kept event body is a crash event: a report, its metadata and log lines, all bounded.
constexpr std::size_t kKeptEventReadLimit = 1024 * 1024;

// Kept events one start sends at most; the others wait for the starts after it.
constexpr std::size_t kMaxKeptEventsPerStart = 8;

// These spellings are on disk between runs. After a change to one of them, `parseKeptName` would
// no longer recognise entries left under the old spelling.
constexpr std::string_view kRetryKind = ".retry-";
constexpr std::string_view kSendingKind = ".sending-";
constexpr std::string_view kClaimKind = ".claim-";

// This process's number and a sequence number: no other process, and no other claim of
// this one, makes the same.
std::string uniqueId() {
    // Atomic because `finishSend` can build a name on any thread and no lock is held here.
    static std::atomic<unsigned long> sequence{0};
    return std::to_string(Internal::currentProcessNumber()) + "-" + std::to_string(sequence.fetch_add(1));
}

// Wall-clock seconds, since the value is compared by other processes and after restarts, where a
// steady clock would have no common origin.
long long now() {
    return static_cast<long long>(std::time(nullptr));
}

// "<kind><tries>-<time>-<id>", put after the name of the entry it is taken from.
std::string suffixOf(std::string_view kind, int tries, long long time) {
    // With kind ".retry-", 2 tries, time 5000, process 41 and sequence 7 this gives
    // ".retry-2-5000-41-7", which `parseKeptName` takes apart again.
    return std::string(kind) + std::to_string(tries) + "-" + std::to_string(time) + "-" + uniqueId();
}

std::string keptName(std::string_view kind, int tries, long long time) {
    return crashFilePath() + suffixOf(kind, tries, time);
}

// The crash file path's folder part (with its separator).
std::string_view folderPart(std::string_view path) {
    // "/tmp/a/report.txt" gives "/tmp/a/", and a bare file name gives an empty view. The result
    // points into `path`, so the caller's string must outlive it.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

struct KeptName {
    // Refers to one of the kind constants, not to the parsed name, so it stays valid after that
    // name is gone.
    std::string_view kind;
    int tries = 0;
    long long time = 0;
    std::string suffix;  // from the kind on
};

// "<report name><kind><tries>-<time>-<id>"; nothing for any other name.
std::optional<KeptName> parseKeptName(std::string_view name, std::string_view reportName) {
    if (name.substr(0, reportName.size()) != reportName) {
        return std::nullopt;
    }
    // The plain report has nothing left after this and is turned away below for want of a kind, so
    // listing never yields the pending report itself.
    name.remove_prefix(reportName.size());
    KeptName kept;
    kept.suffix = std::string(name);
    for (const std::string_view kind : {kRetryKind, kSendingKind, kClaimKind}) {
        if (name.substr(0, kind.size()) == kind) {
            kept.kind = kind;
            name.remove_prefix(kind.size());
            break;
        }
    }
    if (kept.kind.empty()) {
        return std::nullopt;
    }
    // Takes the digits up to the next dash and steps past it. The digits-only test comes first
    // because `parseSignedDecimal` would also accept blanks, a sign or trailing text.
    const auto number = [&name](long long maxValue, long long& value) {
        const std::size_t dash = name.find('-');
        if (dash == 0 || dash == std::string_view::npos ||
            name.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos ||
            !Internal::parseSignedDecimal(name.substr(0, dash), 0, maxValue, value)) {
            return false;
        }
        name.remove_prefix(dash + 1);
        return true;
    };
    long long tries = 0;
    // The bound of 1000 keeps the cast to int lossless. The id only has to be there; its content
    // is not checked. ".sending-2-5000-41-7" gives 2 tries, time 5000 and the rest "41-7".
    if (!number(1000, tries) || !number(INT64_MAX, kept.time) || name.empty()) {
        return std::nullopt;
    }
    kept.tries = static_cast<int>(tries);
    return kept;
}

// Claimed or sent by a start that ended before it was done.
bool abandoned(const KeptName& kept) {
    // An entry stamped 1000 is still in use at 1600 and abandoned at 1601. The negative side
    // covers a clock that was set back: without it, an entry stamped far in the future would stay
    // untouched until the clock caught up.
    const long long age = now() - kept.time;
    return age > kAbandonedAfterSeconds || age < -kAbandonedAfterSeconds;
}

// Every entry of the crash folder named after the report with a kind, with its path.
template <typename OnEntry>
void forEachKeptEntry(OnEntry&& onEntry) {
    const std::string report = crashFilePath();
    if (report.empty()) {
        return;
    }
    const std::string_view folder = folderPart(report);
    const std::string reportName = report.substr(folder.size());
    // Names are collected before any callback runs, because callbacks rename and remove entries in
    // this same folder. Acting during the walk could skip entries or meet the renamed ones again.
    std::vector<std::string> names;
    try {
        std::error_code error;
        const std::filesystem::path listed =
            folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
        for (std::filesystem::directory_iterator it(listed, error), end; !error && it != end;
             it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
    } catch (const std::exception& e) {
        // Names gathered before the exception are still handled below.
        diag::error(std::string("Could not list the crash folder: ") + e.what());
    }
    for (const std::string& name : names) {
        if (const auto kept = parseKeptName(name, reportName)) {
            onEntry(std::string(folder) + name, *kept);
        }
    }
}

// Kept events that wait for a start: retry entries and abandoned sends.
template <typename OnEntry>
void forEachWaitingEvent(OnEntry&& onEntry) {
    forEachKeptEntry([&onEntry](const std::string& path, const KeptName& kept) {
        if (kept.kind == kRetryKind || (kept.kind == kSendingKind && abandoned(kept))) {
            onEntry(path, kept);
        }
    });
}

// Claims the report named with `from` after the crash file path, and the side files named
// with it after theirs.
std::optional<ClaimedReport> claimReport(const std::string& from) {
    const std::string report = crashFilePath();
    if (report.empty()) {
        return std::nullopt;
    }
    // A fresh time and id are used even for a report claimed before, so a re-claimed report is not
    // seen as abandoned for another 600 seconds.
    const std::string suffix = suffixOf(kClaimKind, 0, now());
    ClaimedReport claimed{report + suffix, {}, {}};
    // The report goes first because its rename decides the owner. Moving side files earlier could
    // strip them from a report another start has won.
    if (!Internal::renameNoReplace(report + from, claimed.report)) {
        return std::nullopt;  // no report, or another start has it
    }
    // The side files go with the report that was written beside them.
    const auto claimSide = [&](const std::string& side, std::string& into) {
        if (!side.empty() && Internal::renameNoReplace(side + from, side + suffix)) {
            into = side + suffix;
        }
    };
    claimSide(getMetadataFilePath(), claimed.metadata);
    claimSide(getLogFileConfigPath(), claimed.logFile);
    return claimed;
}

void removeAnyEntry(const std::string& path, const std::string& shownAs) {
    // Only folders take the longer way, since `removeEntry` cannot delete one with content. Links
    // and other entries are removed without a diagnostic.
    if (Internal::entryKind(path) == EntryKind::kFolder) {
        clearIrregularEntry(path, shownAs);
    } else {
        Internal::removeEntry(path);
    }
}

}  // namespace

std::optional<ClaimedReport> claimPendingReport() {
    // With no suffix, the entries are looked up under their own plain paths.
    return claimReport({});
}

std::vector<ClaimedReport> claimAbandonedReports() {
    std::vector<ClaimedReport> claimed;
    forEachKeptEntry([&claimed](const std::string&, const KeptName& kept) {
        if (kept.kind == kClaimKind && abandoned(kept)) {
            // The old suffix finds the side files too, as report and side files were claimed with
            // the same one.
            if (auto report = claimReport(kept.suffix)) {
                claimed.push_back(std::move(*report));
            }
        }
    });
    return claimed;
}

void putBackClaimed(const ClaimedReport& claimed) {
    const auto putBack = [](const std::string& from, const std::string& to) {
        if (!from.empty() && !to.empty()) {
            // A newer report already at the path is left in place. The claimed one then keeps its
            // claim name, and `claimAbandonedReports` can pick it up once it is old enough.
            Internal::renameNoReplace(from, to);
        }
    };
    putBack(claimed.report, crashFilePath());
    putBack(claimed.metadata, getMetadataFilePath());
    putBack(claimed.logFile, getLogFileConfigPath());
}

void removeClaimed(const ClaimedReport& claimed) {
    // The plain path is passed as the shown name, so a folder that has to be moved aside loses its
    // claim suffix and is not listed as a claim again.
    removeAnyEntry(claimed.report, crashFilePath());
    if (!claimed.metadata.empty()) {
        removeAnyEntry(claimed.metadata, getMetadataFilePath());
    }
    if (!claimed.logFile.empty()) {
        removeAnyEntry(claimed.logFile, getLogFileConfigPath());
    }
}

void clearIrregularEntry(const std::string& path, const std::string& shownAs) {
    if (Internal::entryKind(path) == EntryKind::kMissing) {
        return;
    }
    // Handles links, special files and empty folders. A folder with content fails here and falls
    // through to the rename.
    if (Internal::removeEntry(path)) {
        diag::error("Removed " + shownAs + ": not a regular file");
        return;
    }
    const std::string aside = shownAs + ".aside-" + uniqueId();
    if (Internal::renameNoReplace(path, aside)) {
        diag::error("Moved " + shownAs + " aside to " + aside + ": not a regular file");
    } else {
        diag::error("Could not clear " + shownAs + ": not a regular file");
    }
}

std::optional<KeptEvent> keepEvent(const std::string& body) {
    if (crashFilePath().empty()) {
        return std::nullopt;
    }
    // Written straight under a sending name with try 1, so a start running at the same time leaves
    // it alone unless it becomes abandoned.
    KeptEvent event{keptName(kSendingKind, 1, now()), 1, {}};
    if (!Internal::writeFileNoFollow(event.path, body)) {
        return std::nullopt;
    }
    return event;
}

std::vector<KeptEvent> claimKeptEvents() {
    std::vector<KeptEvent> events;
    forEachWaitingEvent([&events](const std::string& path, const KeptName& kept) {
        // Counts only events claimed and read successfully. The walk goes on, but the remaining
        // entries are left untouched.
        if (events.size() == kMaxKeptEventsPerStart) {
            return;
        }
        if (kept.tries >= kMaxSendTries) {
            Internal::removeEntry(path);  // an abandoned last try
            return;
        }
        // The attempt is counted in the name before it is made, so a process that ends during the
        // send has still used it up. ".retry-4" becomes ".sending-5", the last one allowed.
        KeptEvent event{keptName(kSendingKind, kept.tries + 1, now()), kept.tries + 1, {}};
        if (!Internal::renameNoReplace(path, event.path)) {
            return;  // another start has it
        }
        auto text = Internal::readFileNoFollow(event.path, kKeptEventReadLimit);
        // A body over the limit is dropped, as sending its first part would deliver an incomplete
        // event.
        if (!text || text->cut || text->bytes.empty()) {
            diag::error("Dropped kept crash report " + path + ": not a readable event");
            removeAnyEntry(event.path, path);
            return;
        }
        event.body = std::move(text->bytes);
        events.push_back(std::move(event));
    });
    return events;
}

void dropKeptEvents() {
    // Sends that are not yet abandoned are skipped, since another process may still be working on
    // them, and report claims are not touched.
    forEachWaitingEvent([](const std::string& path, const KeptName&) { removeAnyEntry(path, path); });
}

void finishSend(const KeptEvent& event, bool delivered) {
    if (delivered) {
        Internal::removeEntry(event.path);
        return;
    }
    const std::string tries = std::to_string(event.tries) + " of " + std::to_string(kMaxSendTries);
    if (event.tries >= kMaxSendTries) {
        Internal::removeEntry(event.path);
        diag::error("Crash report not delivered (try " + tries + "): dropped");
        return;
    }
    // Keeps the count and sets a new time: a failed try 2 becomes ".retry-2" and is next claimed
    // as ".sending-3". If the rename fails, the entry keeps its sending name and is taken up as
    // abandoned later.
    if (Internal::renameNoReplace(event.path, keptName(kRetryKind, event.tries, now()))) {
        diag::error("Crash report not delivered (try " + tries + "): kept for the next start");
    }
}

}  // namespace PostHog::CrashHandler
