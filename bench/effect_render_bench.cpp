// fringelux::Render end to end (conversion, upload, pass, read-back, conversion) at 1920 x 1080
// and 3840 x 2160 with the parameter table's defaults. Run with
// VK_ICD_FILENAMES=/usr/lib/chromium/vk_swiftshader_icd.json on a machine without a GPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "ParamDefaults.h"
#include "PixelFormat.h"
#include "Render.h"
#include "SimpleWorld.h"
#include "engine.h"

namespace {

bool engineReady() {
    static const bool ready = [] {
        try {
            qv::gpu::Engine::GetInstance().initialize();
            return true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_effect_render: the GPU engine did not start: %s\n", e.what());
            return false;
        }
    }();
    return ready;
}

void BM_Render(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("GPU engine not available");
        return;
    }
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    const PixelFormat format = PixelFormat::DV_U8_RGBA;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelFormatBytes(format);
    std::vector<std::uint8_t> input(rowBytes * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 11));
    }
    std::vector<std::uint8_t> output(input.size());
    fringelux::SimpleWorld in{width, height, static_cast<std::int32_t>(rowBytes), input.data(), 0, 0};
    fringelux::SimpleWorld out{width, height, static_cast<std::int32_t>(rowBytes), output.data(), 0, 0};
    for (auto _ : state) {
        FringeluxUniforms uniforms = fringelux::params::defaultUniforms();
        if (fringelux::Render(&in, &out, format, &uniforms) != 0) {
            state.SkipWithError("render failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * width * height / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Render)->Args({1920, 1080})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render)->Args({3840, 2160})->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
