// How long the next start spends on a pending report: parsing a report with a full stack
// and applying the two-address rule to it.
#include <benchmark/benchmark.h>

#include <string>

#include "CrashHandler.h"

namespace {

std::string fullReport() {
    std::string text =
        "SIGNAL: SIGSEGV\nCODE: 1\nFAULT_ADDR: 0x10\nTIME: 1797863978\nLOAD_ADDR: 0x7f0000000000\n"
        "MODULE_SIZE: 0x200000\nEXEC_PATH: /opt/host/bin/host\nSTACKTRACE:\n";
    for (int i = 0; i < 32; ++i) {
        text += "  0x7f10000" + std::to_string(10000 + i) + "\n";  // outside the module: worst case
    }
    return text;
}

void BM_ParseReport(benchmark::State& state) {
    const std::string text = fullReport();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PostHog::CrashHandler::parseReport(text));
    }
}
BENCHMARK(BM_ParseReport);

void BM_HasAddressesFromOurModule(benchmark::State& state) {
    const auto report = PostHog::CrashHandler::parseReport(fullReport());
    for (auto _ : state) {
        benchmark::DoNotOptimize(PostHog::CrashHandler::hasAddressesFromOurModule(report));
    }
}
BENCHMARK(BM_HasAddressesFromOurModule);

}  // namespace

BENCHMARK_MAIN();
