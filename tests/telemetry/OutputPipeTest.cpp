// The client's "[PostHog] " lines in a host whose standard output and error are a pipe that
// cannot take them: the reader has gone (`host | head` after head quit) or never reads. The host,
// a child process running the client with 8 threads of track calls and a shutdown, must end by
// itself before the deadline with exit status 0: not killed by SIGPIPE, not blocked in a write,
// its streams' settings and its SIGPIPE disposition and masks as they were (HostState.h). With a
// reader that reads, the lines still arrive, each one whole.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "ChildPipe.h"
#include "LoopbackHttpServer.h"

namespace {

using namespace std::chrono_literals;

using testsupport::PipeReader;

struct PipeCase {
    const char* name;
    PipeReader reader;
};

void PrintTo(const PipeCase& c, std::ostream* os) {
    *os << c.name;
}

const PipeCase kCases[] = {
    {"ReaderGone", PipeReader::Gone},
    {"NeverDrained", PipeReader::NeverReads},
#if !defined(_WIN32)
    // Wine's pipes report no free write quota, so under Wine a Windows build drops every line
    // into a pipe: only Linux shows the lines arriving.
    {"Drained", PipeReader::Reads},
#endif
};

class OutputPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(OutputPipe, the_host_ends_by_itself_with_its_streams_and_signals_as_they_were) {
    testsupport::LoopbackHttpServer server;
    const testsupport::ChildResult run = testsupport::runChildOnPipe(GetParam().reader, FRINGELUX_OUTPUT_HOST,
                                                                     {server.baseUrl(), "8", "1000"}, 30s);
    EXPECT_TRUE(run.ended) << "the host was still running at the deadline (blocked in a write)";
    EXPECT_EQ(run.status, 0) << "128 + 13: killed by SIGPIPE; 3: the host's stream or signal settings "
                                "changed; 4: a thread's signal mask changed";
    EXPECT_FALSE(server.requests().empty());  // the client did run

    if (GetParam().reader == PipeReader::Reads) {
        ASSERT_FALSE(run.output.empty());
        EXPECT_EQ(run.output.back(), '\n');
        EXPECT_EQ(run.output.rfind("[PostHog] Initialized, distinct_id: tester-1...\n", 0), 0U) << run.output;
        std::istringstream lines(run.output);
        std::string line;
        int queued = 0;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line.rfind("[PostHog] ", 0), 0U) << "not a whole line: " << line;
            queued += line.rfind("[PostHog] Queued event: render-", 0) == 0 ? 1 : 0;
        }
        EXPECT_GT(queued, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, OutputPipe, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
