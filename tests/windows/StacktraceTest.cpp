// The Windows stack walk: frames named from the debug information with their source lines,
// the address form without symbols, the in-app rule on file and function, skip and maxFrames.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PostHogClient.h"
#include "Stacktrace.h"

namespace {

using PostHog::Stacktrace::Frame;

// Two known frames: outer calls inner, inner captures.
__attribute__((noinline)) std::vector<Frame> innerProbeFrame(int maxFrames, int skip,
                                                             const std::string& hint) {
    std::vector<Frame> frames = PostHog::Stacktrace::captureStructured(maxFrames, skip, hint);
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
    return frames;
}

__attribute__((noinline)) std::vector<Frame> outerProbeFrame(int maxFrames, int skip,
                                                             const std::string& hint) {
    std::vector<Frame> frames = innerProbeFrame(maxFrames, skip, hint);
    asm volatile("" ::: "memory");
    return frames;
}

std::string describe(const std::vector<Frame>& frames) {
    std::string text;
    for (const auto& frame : frames) {
        text += frame.function + " | " + frame.filename + ":" + std::to_string(frame.lineno) + "\n";
    }
    return text;
}

TEST(WindowsStacktrace, frames_carry_symbols_files_and_lines_and_no_module) {
    const auto frames = outerProbeFrame(15, 0, "");
    ASSERT_GE(frames.size(), 3U);
    SCOPED_TRACE(describe(frames));
    EXPECT_NE(frames[0].function.find("captureStructured"), std::string::npos) << frames[0].function;
    EXPECT_NE(frames[1].function.find("innerProbeFrame"), std::string::npos) << frames[1].function;
    EXPECT_NE(frames[2].function.find("outerProbeFrame"), std::string::npos) << frames[2].function;
    EXPECT_TRUE(frames[1].filename.ends_with("StacktraceTest.cpp")) << frames[1].filename;
    EXPECT_GT(frames[1].lineno, 0);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.module, "");
        EXPECT_TRUE(frame.in_app);
        if (frame.filename.empty()) {
            EXPECT_EQ(frame.lineno, 0) << frame.function;
        }
    }
}

TEST(WindowsStacktrace, skip_two_starts_at_the_third_walked_frame_and_max_frames_caps) {
    const auto frames = outerProbeFrame(15, 2, "");
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 15U);
    EXPECT_NE(frames[0].function.find("outerProbeFrame"), std::string::npos) << frames[0].function;
    EXPECT_EQ(outerProbeFrame(2, 0, "").size(), 2U);
    EXPECT_TRUE(outerProbeFrame(0, 0, "").empty());
    EXPECT_TRUE(outerProbeFrame(4, 100000, "").empty());
    EXPECT_THROW(PostHog::Stacktrace::captureStructured(-3, 1, ""), std::length_error);
}

TEST(WindowsStacktrace, in_app_is_decided_by_the_file_then_the_function) {
    // "StacktraceTest" is in the probe's file name only; "ProbeFrame" in its function only.
    for (const char* hint : {"StacktraceTest", "ProbeFrame"}) {
        const auto frames = outerProbeFrame(4, 0, hint);
        ASSERT_GE(frames.size(), 2U);
        EXPECT_TRUE(frames[1].in_app) << hint;
    }
    const auto frames = outerProbeFrame(4, 0, "NoSuchHint");
    for (const auto& frame : frames) {
        EXPECT_FALSE(frame.in_app) << frame.function;
    }
    // The rule is case-sensitive.
    EXPECT_FALSE(outerProbeFrame(4, 0, "stacktracetest")[1].in_app);
}

TEST(WindowsStacktrace, an_address_without_symbols_takes_the_address_form_and_the_rule) {
    const Frame plain = PostHog::Stacktrace::detail::resolveFrame(reinterpret_cast<const void*>(0x10), "");
    EXPECT_EQ(plain.function, "0x10");
    EXPECT_EQ(plain.filename, "");
    EXPECT_EQ(plain.lineno, 0);
    EXPECT_TRUE(plain.in_app);
    // Unlike the POSIX form, a hint judges such frames too: only a hint inside "0x10" keeps it.
    EXPECT_FALSE(
        PostHog::Stacktrace::detail::resolveFrame(reinterpret_cast<const void*>(0x10), "Fringelux").in_app);
    EXPECT_TRUE(PostHog::Stacktrace::detail::resolveFrame(reinterpret_cast<const void*>(0x10), "x1").in_app);
}

TEST(WindowsStacktrace, the_public_structured_capture_has_an_empty_hint) {
    const auto frames = PostHog::Client::captureStacktraceStructured(6, 0);
    ASSERT_FALSE(frames.empty());
    for (const auto& frame : frames) {
        EXPECT_TRUE(frame.in_app);
        EXPECT_EQ(frame.module, "");
    }
}

}  // namespace
