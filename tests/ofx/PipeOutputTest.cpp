// The OpenFX host with analytics on and its standard output and error a pipe that takes nothing:
// the reader has gone (`host | head` after head quit), or the pipe is full and never read (a log
// collector that stalled). Load, an instance, a frame, its destruction and unload all run, the
// frame is written and the host ends by itself: the plug-in's "[PostHog] " lines neither kill it
// with SIGPIPE nor hold its threads in a write.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "ChildPipe.h"
#include "HostOutput.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::PipeReader;

const char* readerName(PipeReader reader) {
    return reader == PipeReader::Gone ? "ReaderGone" : "FullAndNeverRead";
}

}  // namespace

namespace testsupport {
void PrintTo(PipeReader reader, std::ostream* out) {
    *out << readerName(reader);
}
}  // namespace testsupport

namespace {

class PipeOutput : public ::testing::TestWithParam<PipeReader> {};

TEST_P(PipeOutput, the_host_renders_and_ends_by_itself) {
    testsupport::LoopbackHttpServer server;
    testsupport::pointAnalytics(true, "phc_ofx_test_key", server.baseUrl());
    const testsupport::TempDir folder;
    const std::filesystem::path frame = folder.path() / "frame.png";

    const testsupport::ChildResult run = testsupport::runChildOnPipe(
        GetParam(), FRINGELUX_OFX_HOST_TOOL,
        {FRINGELUX_OFX_TEST_BUNDLE_DIR, FRINGELUX_SAMPLE_IMAGE, frame.string(), "--depth", "byte"}, 30s);
    testsupport::pointAnalytics(false, "", "");

    ASSERT_TRUE(run.ended) << "the host was still running after 30 s (held in a write)";
    EXPECT_EQ(run.status, 0) << "141: killed by SIGPIPE";
    EXPECT_TRUE(std::filesystem::is_regular_file(frame));
    EXPECT_FALSE(server.requests().empty()) << "analytics did not run";
}

INSTANTIATE_TEST_SUITE_P(Readers, PipeOutput, ::testing::Values(PipeReader::Gone, PipeReader::NeverReads),
                         [](const auto& param) {
                             return std::string(param.param == PipeReader::Gone ? "ReaderGone"
                                                                                : "FullAndNeverRead");
                         });

}  // namespace
