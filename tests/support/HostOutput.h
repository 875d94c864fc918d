#pragma once
// Reading and checking what a test host tool and its module left after a run in a child process.
//
// `frameHashes` gives the hashes of the tool's "frame <n>: <hash>" lines (n counting 1, 2, ...,
// the hash 16 hexadecimal digits), in order, up to the first line that breaks the count;
// `expectAlikeFrames` checks that there are `cycles` of them, all alike. `occurrences` counts the
// places where `what` starts in `text`. `expectEngineStartsAndReleases` checks a module's log: the
// GPU engine started `starts` times, each start's device was released (its loss logged once) and
// no line is critical (a loss the engine did not cause itself would be). `withAnalyticsOffAndOn` lists every
// case of a table once with analytics off, then once on; `pointAnalytics` points the module started next at
// the test's server or leaves its analytics off, as the default build has it.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> frameHashes(const std::string& output);
void expectAlikeFrames(const std::string& output, int cycles);

std::size_t occurrences(const std::string& text, const std::string& what);

void expectEngineStartsAndReleases(const std::string& log, std::size_t starts);

template <class Case>
struct AnalyticsRun {
    Case c;
    bool analytics;
};

template <class Case, std::size_t N>
std::vector<AnalyticsRun<Case>> withAnalyticsOffAndOn(const Case (&cases)[N]) {
    std::vector<AnalyticsRun<Case>> runs;
    for (const bool analytics : {false, true}) {
        for (const Case& c : cases) {
            runs.push_back({c, analytics});
        }
    }
    return runs;
}

void pointAnalytics(bool on, const std::string& apiKey, const std::string& serverUrl);

}  // namespace testsupport
