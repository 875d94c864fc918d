// Stack capture of the calling thread: structured frames, the in-app rule, the text form.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "PostHogClient.h"
#include "StackProbe.h"
#include "Stacktrace.h"

namespace {

using PostHog::Stacktrace::Frame;

// Captures the test thread's stack through the Stacktrace functions and the client's two wrappers,
// then checks frame counts, names, images and the in-app flag. Predictable input comes from
// addresses handed straight to resolveFrame, and from the exported probe function, whose callback
// captures while the probe's own frame is still on the stack. Text captures pass through this
// splitter, which drops the newlines, so a final newline adds no empty entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

TEST(StacktraceTest, NoFramesRequestedOrLeft) {
    EXPECT_TRUE(PostHog::Stacktrace::captureStructured(0, 0, "").empty());
    EXPECT_TRUE(PostHog::Stacktrace::captureStructured(0, 3, "hint").empty());
    EXPECT_EQ(PostHog::Stacktrace::capture(0, 0), "(no stack trace available)");
    // Four frames are asked for, but skipping 100000 goes past the end of the stack, so none is
    // left; the text form then gives its placeholder line.
    EXPECT_TRUE(PostHog::Stacktrace::captureStructured(4, 100000, "").empty());
    EXPECT_EQ(PostHog::Stacktrace::capture(4, 100000), "(no stack trace available)");
    // Here -3 + 1 gives -2 entries; taken as an unsigned size that is far more than a vector can
    // hold, hence length_error instead of an empty result.
    EXPECT_THROW(PostHog::Stacktrace::captureStructured(-3, 1, ""), std::length_error);
}

TEST(StacktraceTest, NegativeSkipCountsAsZero) {
    // The address array still holds maxFrames + skip entries; nothing before it is read.
    const auto frames = PostHog::Stacktrace::captureStructured(4, -2, "");
    // The negative skip shrinks the request: 4 + (-2) = 2 entries, so two frames come back, not
    // four.
    EXPECT_EQ(frames.size(), 2U);
    const auto text = lines(PostHog::Stacktrace::capture(4, -2));
    ASSERT_EQ(text.size(), 2U);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    // Numbering starts at 0 even with a negative skip.
    EXPECT_EQ(text[0].rfind("#0  ", 0), 0U) << text[0];
}

TEST(StacktraceTest, FramesOfThisProgramAreUnknownButPlaced) {
    // The test program exports no symbols, so its own frames are "(unknown)" in its image.
    const auto frames = PostHog::Stacktrace::captureStructured(6, 0, "");
    ASSERT_EQ(frames.size(), 6U);
    // The checks in the loop's inner block would pass unnoticed if no frame came from the test
    // program; this flag proves that they ran.
    bool sawOwnFrame = false;
    for (const auto& frame : frames) {
        // With an empty hint there is nothing to match against, so frames of the test program and
        // of libraries alike count as in-app.
        EXPECT_TRUE(frame.in_app);
        EXPECT_EQ(frame.lineno, 0);
        if (frame.module == "telemetry_tests") {
            EXPECT_EQ(frame.function, "(unknown)");
            EXPECT_TRUE(frame.filename.ends_with("/telemetry_tests"));
            sawOwnFrame = true;
        }
    }
    EXPECT_TRUE(sawOwnFrame);
}

TEST(StacktraceTest, InAppRuleWithAndWithoutHint) {
    void* const address = ::dlsym(RTLD_DEFAULT, "getpid");
    ASSERT_NE(address, nullptr);
    // Several symbols can share one address, so the checks below look for "getpid" and "libc"
    // inside the resolved names and don't ask for equality.
    const Frame plain = PostHog::Stacktrace::detail::resolveFrame(address, "");
    ASSERT_NE(plain.function.find("getpid"), std::string::npos) << plain.function;
    ASSERT_NE(plain.module.find("libc"), std::string::npos) << plain.module;
    EXPECT_NE(plain.filename.find('/'), std::string::npos);
    EXPECT_TRUE(plain.in_app);

    // A hint matches as a part of either the module or the function name, and case counts: "libc"
    // is found in the module, "getpid" in the function, while "LIBC" is found in neither.
    const std::vector<std::pair<std::string, bool>> hints = {
        {"libc", true}, {"getpid", true}, {"Fringelux", false}, {"LIBC", false}};
    for (const auto& [hint, inApp] : hints) {
        EXPECT_EQ(PostHog::Stacktrace::detail::resolveFrame(address, hint).in_app, inApp) << hint;
    }
}

// An address in no loaded image gets its hexadecimal number as the function name and empty file
// and module names. It stays in-app although "hint" matches nothing in it.
TEST(StacktraceTest, AddressOutsideEveryImageKeepsItsNumber) {
    const Frame frame =
        PostHog::Stacktrace::detail::resolveFrame(reinterpret_cast<const void*>(0x10), "hint");
    EXPECT_EQ(frame.function, "0x10");
    EXPECT_EQ(frame.filename, "");
    EXPECT_EQ(frame.module, "");
    EXPECT_TRUE(frame.in_app);
}

TEST(StacktraceTest, ProbeFrameIsNamedAndJudgedByTheHint) {
    std::vector<Frame> frames;
    // The lambda captures nothing, because only such a lambda converts to the plain function
    // pointer the probe takes; the result vector therefore travels through the void pointer.
    fringelux_probe_call(
        [](void* out) {
            *static_cast<std::vector<Frame>*>(out) = PostHog::Stacktrace::captureStructured(8, 0, "probe");
        },
        &frames);
    // The frame is searched by name because its depth depends on how many frames the capture
    // functions add above it.
    const auto probe = std::find_if(frames.begin(), frames.end(),
                                    [](const Frame& f) { return f.function == "fringelux_probe_call"; });
    ASSERT_NE(probe, frames.end());
    EXPECT_EQ(probe->module, "libtelemetry_stack_probe.so");
    EXPECT_TRUE(probe->filename.ends_with("/libtelemetry_stack_probe.so"));
    EXPECT_TRUE(probe->in_app);  // "probe" is in both its function and module names
    for (const auto& frame : frames) {
        if (frame.module == "telemetry_tests") {
            EXPECT_FALSE(frame.in_app);  // "(unknown)" in an image without the hint
        }
    }
}

TEST(StacktraceTest, TextFormNumbersLinesAndWritesDecimalOffsets) {
    std::string text;
    fringelux_probe_call(
        [](void* out) { *static_cast<std::string*>(out) = PostHog::Client::captureStacktrace(12, 0); },
        &text);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto all = lines(text);
    ASSERT_GE(all.size(), 3U);
    // Twelve is an upper limit: a shorter stack gives fewer lines.
    EXPECT_LE(all.size(), 12U);
    bool sawOffset = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rfind("#" + std::to_string(i) + "  ", 0), 0U) << all[i];
        if (all[i].find("fringelux_probe_call") != std::string::npos) {
            // A line such as "#3  fringelux_probe_call + 25" matches; an offset written as 0x19
            // would fail at the "x".
            EXPECT_TRUE(std::regex_match(all[i], std::regex(R"(#[0-9]+  fringelux_probe_call \+ [0-9]+)")))
                << all[i];
            sawOffset = true;
        }
    }
    EXPECT_TRUE(sawOffset) << text;
}

// The client's wrapper takes no hint argument, so each frame must be in-app, as with an empty hint
// above.
TEST(StacktraceTest, ClientStructuredCaptureHasNoHint) {
    const auto frames = PostHog::Client::captureStacktraceStructured(20, 0);
    ASSERT_FALSE(frames.empty());
    for (const auto& frame : frames) {
        EXPECT_TRUE(frame.in_app);
        EXPECT_EQ(frame.lineno, 0);
    }
}

}  // namespace
