// The caller's cost of PostHog::Client::track while the analytics server stalls (it accepts
// the connection and answers only after a long delay, so the sender sits in one transfer and
// the queue grows): building and serialising the message, the queue append and the progress
// line, never the network. From 1 and from 8 threads capturing at once; every call is timed
// on its own and the benchmark reports the 50th and 99th percentile of the call times in
// microseconds over all calls of all threads ("p50_us", "p99_us", "max_us"), beside the mean.
// Its floor, measured the same way in the same run: the one system call a capture call cannot do
// without, the bare write of its progress line to the same descriptor.
//
// The client's progress lines go to standard output, so this program sends standard output
// to /dev/null while it runs and prints its results on standard error. The server is the
// test suite's loopback server; nothing leaves the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "ClientFixture.h"

namespace {

// One stalled server and one client for all threads of a run.
struct StalledClient {
    testsupport::LoopbackHttpServer server;
    std::unique_ptr<PostHog::Client> client;
    StalledClient() {
        server.setResponseDelay(std::chrono::milliseconds(200));
        client = std::make_unique<PostHog::Client>(telemetrytest::configFor(server));
        client->initialize();
    }
    StalledClient(const StalledClient&) = delete;
    StalledClient& operator=(const StalledClient&) = delete;
    ~StalledClient() {
        // Destroying the client drains its queue of thousands of events. The server refuses
        // them so the drain is quick, and the sender's failure line for each goes nowhere.
        server.refuseConnections();
        std::fflush(stderr);
        const int savedErr = ::dup(STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devNull >= 0) {
            ::dup2(devNull, STDERR_FILENO);
            ::close(devNull);
        }
        server.setResponseDelay(std::chrono::milliseconds(0));
        client.reset();
        if (savedErr >= 0) {
            ::dup2(savedErr, STDERR_FILENO);
            ::close(savedErr);
        }
    }
};

std::mutex g_runMutex;
std::unique_ptr<StalledClient> g_run;
std::vector<double> g_samples;  // call times of the threads that finished, in microseconds
int g_finishedThreads = 0;

double percentile(std::vector<double>& sorted, double fraction) {
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

// Times `call` once per iteration on every thread; the last thread to finish reports the
// percentiles of all threads' call times and runs `whenAllDone`.
template <typename Call, typename Done>
void timeEachCall(benchmark::State& state, Call&& call, Done&& whenAllDone) {
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    if (state.thread_index() == 0) {
        std::lock_guard lock(g_runMutex);
        g_samples.clear();
        g_finishedThreads = 0;
    }
    // The timed loop starts on every thread together, after thread 0 set up.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::lock_guard lock(g_runMutex);
    g_samples.insert(g_samples.end(), micros.begin(), micros.end());
    if (++g_finishedThreads == state.threads()) {
        std::sort(g_samples.begin(), g_samples.end());
        state.counters["p50_us"] = percentile(g_samples, 0.50);
        state.counters["p99_us"] = percentile(g_samples, 0.99);
        state.counters["max_us"] = g_samples.back();
        g_samples.clear();
        g_finishedThreads = 0;
        whenAllDone();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TrackWhileServerStalls(benchmark::State& state) {
    if (state.thread_index() == 0) {
        std::lock_guard lock(g_runMutex);
        g_run = std::make_unique<StalledClient>();
    }
    const nlohmann::json properties{{"plugin_name", "Fringelux"},
                                    {"plugin_version", "1.3.6"},
                                    {"gpu_name", "SwiftShader Device (Subzero) [Vulkan]"}};
    timeEachCall(
        state, [&properties] { g_run->client->track("render_frame", properties); },
        [] { g_run.reset(); });  // every thread is done with the client
}
BENCHMARK(BM_TrackWhileServerStalls)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4000)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

// The floor: the progress line of the same call, written bare.
void BM_ProgressLineWrite(benchmark::State& state) {
    constexpr std::string_view kLine = "[PostHog] Queued event: render_frame\n";
    timeEachCall(
        state, [kLine] { benchmark::DoNotOptimize(::write(STDOUT_FILENO, kLine.data(), kLine.size())); },
        [] {});
}
BENCHMARK(BM_ProgressLineWrite)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4000)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        std::cout.flush();
        ::dup2(devNull, STDOUT_FILENO);
        ::close(devNull);
    }
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_run.reset();
    benchmark::Shutdown();
    return 0;
}
