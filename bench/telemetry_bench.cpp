// The caller's cost of PostHog::Client::track while the analytics server answers slowly:
// building and serialising the message plus the queue append, never the network. Reported
// as microseconds per call.
//
// The client's progress lines go to standard output, so this program sends standard output
// to /dev/null while it runs and prints its results on standard error. The server is the
// test suite's loopback server; nothing leaves the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

#include "ClientFixture.h"

namespace {

void BM_TrackWhileServerIsSlow(benchmark::State& state) {
    testsupport::LoopbackHttpServer server;
    server.setResponseDelay(std::chrono::milliseconds(200));
    PostHog::Client client(telemetrytest::configFor(server));
    client.initialize();
    const nlohmann::json properties{{"plugin_name", "Fringelux"},
                                    {"plugin_version", "1.3.6"},
                                    {"gpu_name", "SwiftShader Device (Subzero) [Vulkan]"}};
    for (auto _ : state) {
        client.track("render_frame", properties);
    }
    state.SetItemsProcessed(state.iterations());
    // Destroying the client drains its queue; let the server answer at once for that.
    server.setResponseDelay(std::chrono::milliseconds(0));
}
BENCHMARK(BM_TrackWhileServerIsSlow)->Unit(benchmark::kMicrosecond)->Iterations(2000);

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
    benchmark::Shutdown();
    return 0;
}
