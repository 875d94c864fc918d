// The client's "[PostHog] " lines in a host whose standard output and error are a pipe that
// cannot take them: the reader has gone (`host | head` after head quit) or never reads. The host,
// a child process running the client with 8 threads of track calls and a shutdown, must end by
// itself before the deadline with exit status 0: not killed by SIGPIPE, not blocked in a write,
// its descriptors' flags and its SIGPIPE disposition and mask as they were. With a reader that
// reads, the lines still arrive, each one whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"

extern char** environ;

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
    bool ended = false;  // by itself before the deadline
    int status = -1;     // exit status, or 128 + the signal that ended it
    std::string output;  // what a reading parent received
};

// Starts the host with both standard streams on the write end of a new pipe and waits for it,
// at most `deadline`; a host still running then is killed.
HostRun runHost(Reader reader, const std::string& server, std::chrono::milliseconds deadline) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    if (reader == Reader::Gone) {
        ::close(ends[0]);
        ends[0] = -1;
    }
    std::vector<std::string> texts{FRINGELUX_OUTPUT_HOST, server, "8", "1000"};
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    // The host starts as a shell starts a program: SIGPIPE at its default, nothing blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        if (ends[0] >= 0) {
            ::close(ends[0]);
        }
        throw std::runtime_error("posix_spawn failed");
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
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (drain.joinable()) {
        drain.join();  // the write end closed with the host
    }
    if (ends[0] >= 0) {
        ::close(ends[0]);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

class OutputPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(OutputPipe, the_host_ends_by_itself_with_its_streams_and_signals_as_they_were) {
    testsupport::LoopbackHttpServer server;
    const HostRun run = runHost(GetParam().reader, server.baseUrl(), 30s);
    EXPECT_TRUE(run.ended) << "the host was still running at the deadline (blocked in a write)";
    EXPECT_EQ(run.status, 0) << "128 + 13: killed by SIGPIPE; 3: descriptor flags changed; 4: SIGPIPE "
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
