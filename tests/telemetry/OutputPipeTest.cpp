// The client's "[PostHog] " lines in a host whose standard output and error are a pipe that
// cannot take them: the reader has gone (`host | head` after head quit) or never reads. The host,
// a child process running the client with 8 threads of track calls and a shutdown, must end by
// itself before the deadline with exit status 0: not killed by SIGPIPE, not blocked in a write,
// its descriptors' flags and its SIGPIPE disposition and mask as they were. With a reader that
// reads, the lines still arrive, each one whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "platform/linux/ChildStreams.h"

namespace {

using namespace std::chrono_literals;

enum class Reader { Gone, NeverReads, Reads };

struct PipeCase {
    const char* name;
    Reader reader;
};

void PrintTo(const PipeCase& c, std::ostream* os) {
    *os << c.name;
}

struct HostRun {
    testsupport::ChildResult child;
    std::string output;  // what a reading parent received
};

// Runs the host with both standard streams on the write end of a new pipe, read as `reader` says.
HostRun runHost(Reader reader, const std::string& server, std::chrono::milliseconds deadline) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    if (reader == Reader::Gone) {
        ::close(ends[0]);
        ends[0] = -1;
    }
    HostRun run;
    std::thread drain;
    if (reader == Reader::Reads) {
        drain = std::thread([&run, fd = ends[0]] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
                run.output.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    try {
        run.child = testsupport::runChildOn(ends[1], FRINGELUX_OUTPUT_HOST, {server, "8", "1000"}, deadline);
    } catch (...) {
        ::close(ends[1]);
        if (drain.joinable()) {
            drain.join();
        }
        throw;
    }
    ::close(ends[1]);
    if (drain.joinable()) {
        drain.join();  // at the end of the data: the host and this side have closed the write end
    }
    if (ends[0] >= 0) {
        ::close(ends[0]);
    }
    return run;
}

class OutputPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(OutputPipe, the_host_ends_by_itself_with_its_streams_and_signals_as_they_were) {
    testsupport::LoopbackHttpServer server;
    const HostRun run = runHost(GetParam().reader, server.baseUrl(), 30s);
    EXPECT_TRUE(run.child.ended) << "the host was still running at the deadline (blocked in a write)";
    EXPECT_EQ(run.child.status, 0) << "128 + 13: killed by SIGPIPE; 3: descriptor flags changed; 4: SIGPIPE "
                                      "disposition or mask changed";
    EXPECT_FALSE(server.requests().empty());  // the client did run

    if (GetParam().reader == Reader::Reads) {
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

INSTANTIATE_TEST_SUITE_P(Readers, OutputPipe,
                         ::testing::Values(PipeCase{"ReaderGone", Reader::Gone},
                                           PipeCase{"NeverDrained", Reader::NeverReads},
                                           PipeCase{"Drained", Reader::Reads}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
