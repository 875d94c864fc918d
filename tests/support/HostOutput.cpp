/*
 * Judges a run by its text: regular expression matches give the frame hashes, counted substrings
 * the log events, and a failed expectation prints the whole text. The analytics switch edits this
 * process's environment, so it must come before the child starts.
 */
#include "HostOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "TestAnalyticsDestination.h"

namespace testsupport {

std::vector<std::string> frameHashes(const std::string& output) {
    std::vector<std::string> hashes;
    const std::regex frameLine("frame ([0-9]+): ([0-9a-f]{16})\n");
    for (std::sregex_iterator it(output.begin(), output.end(), frameLine), end; it != end; ++it) {
        // With two hashes stored the next number must be 3; a repeated, skipped or restarted count
        // ends the list.
        if ((*it)[1].str() != std::to_string(hashes.size() + 1)) {
            break;
        }
        hashes.push_back((*it)[2].str());
    }
    return hashes;
}

void expectAlikeFrames(const std::string& output, int cycles) {
    const std::vector<std::string> frames = frameHashes(output);
    // A mismatch returns from this function, so the comparisons below run on the expected number
    // of hashes.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(cycles)) << output;
    for (const auto& frame : frames) {
        EXPECT_EQ(frame, frames.front()) << output;
    }
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Going on one character after each hit counts overlaps too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

void expectEngineStartsAndReleases(const std::string& log, std::size_t starts) {
    EXPECT_EQ(occurrences(log, "[qv::gpu::Engine] Initialization complete"), starts) << log;
    EXPECT_EQ(occurrences(log, "[Engine] Device lost: reason=2"), starts) << log;
    EXPECT_EQ(occurrences(log, "] [critical] "), 0U) << log;
}

void pointAnalytics(bool on, const std::string& apiKey, const std::string& serverUrl) {
    if (on) {
        pointAnalyticsAt(apiKey, serverUrl);
    } else {
        ::unsetenv(kAnalyticsKeyVariable);
        ::unsetenv(kAnalyticsHostVariable);
    }
}

}  // namespace testsupport
