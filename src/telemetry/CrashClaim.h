#pragma once
// Taking crash-folder entries for this process alone before anything is read from them, and
// keeping a crash event on disk until a send of it has been answered with success.
//
// Several hosts may start at once over one crash folder. Every entry a start handles is first
// renamed to a name of its own (atomically, never replacing), so exactly one start handles it:
// - the crash report with its two side files (`claimPendingReport`), renamed to
//   "<name>.claim-0-<time>-<id>";
// - a crash event kept for a later start, "<report file>.retry-<tries>-<time>-<id>" (the
//   prepared request body, `tries` attempts made so far), renamed for its next attempt to
//   "<report file>.sending-<tries>-<time>-<id>" with the attempt counted and the time of the
//   claim (`claimKeptEvents`).
// A sending or claimed entry whose time lies more than `kAbandonedAfterSeconds` away belongs
// to a process that ended before it was done with it; a later start takes it up like a retry
// entry or a pending report (`claimAbandonedReports`). After
// `kMaxSendTries` attempts an event is dropped, so one the service always refuses does not
// stay for ever.
//
// An entry claimed from the report's path that is not a regular file (a link, a folder, a
// FIFO) is removed (a link itself, never its target), or renamed aside when it is a folder
// with content, so the handler can write the next report there.
//
// `<id>` is this process's number and a sequence number. Nothing here takes a lock or touches
// the network; `finishSend` may run on any thread.
#include <optional>
#include <string>
#include <vector>

namespace PostHog::CrashHandler {

inline constexpr int kMaxSendTries = 5;
inline constexpr long long kAbandonedAfterSeconds = 600;

// The pending report and its side files under this process's names; a side path is empty when
// that file was not there.
struct ClaimedReport {
    std::string report;
    std::string metadata;
    std::string logFile;
};

// Claims the report left at the crash file path with its side files; nothing when there is no
// report or another start claimed it first.
std::optional<ClaimedReport> claimPendingReport();

// Claims reports that a start claimed and never finished with (it ended in between).
std::vector<ClaimedReport> claimAbandonedReports();

// Removes the claimed report and side files, clearing whatever entry they are.
void removeClaimed(const ClaimedReport& claimed);
// Renames the claimed entries back to their own names where those are free.
void putBackClaimed(const ClaimedReport& claimed);

// Clears an entry that is not a regular file: removed, or (a folder with content) renamed
// aside. One "[PostHog] " line on standard error says what was done with `shownAs`.
void clearIrregularEntry(const std::string& path, const std::string& shownAs);

// A crash event on disk under this process's sending name.
struct KeptEvent {
    std::string path;
    int tries = 0;     // attempts made, the one about to be made included
    std::string body;  // as read back by `claimKeptEvents`; `keepEvent` leaves it empty
};

// Keeps a new event body for its first attempt (the caller has the body); nothing when it
// cannot be written.
std::optional<KeptEvent> keepEvent(const std::string& body);

// Claims the kept events that wait for a start, and abandoned sends, for one more attempt (a
// few per start; the others wait for the next); events whose tries are used up or that cannot
// be read are removed.
std::vector<KeptEvent> claimKeptEvents();

// Removes every kept event that waits for a start and every abandoned send (reporting off).
void dropKeptEvents();

// After an attempt: removed when delivered or when it was the last try, else renamed to a
// retry name for a later start. One "[PostHog] " line when it was not delivered.
void finishSend(const KeptEvent& event, bool delivered);

}  // namespace PostHog::CrashHandler
