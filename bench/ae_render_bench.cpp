// One 1920 x 1080 ARGB32 frame through the After Effects plug-in in the test host (smart
// pre-render and smart render: parameter check-outs, layer check-out, pixel-format query,
// RenderUnified) beside fringelux::Render on the same frame with the same parameter values,
// timed alternately in the same iterations. The "adapter share" counter is the part of the host
// path's time that the core render does not account for. The plug-in and this program each hold
// their own engine on the same driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "AeHost.h"
#include "FrameServices.h"
#include "HostLayer.h"
#include "ParamDefaults.h"
#include "PixelFormat.h"
#include "Render.h"
#include "SimpleWorld.h"
#include "engine.h"

namespace {

struct Setup {
    std::unique_ptr<aehost::Host> host;
    bool ready = false;
};

Setup& setup() {
    static Setup s = [] {
        Setup made;
        try {
            qv::gpu::Engine::GetInstance().initialize();
            made.host = std::make_unique<aehost::Host>(aehost::App::AfterEffects);
            made.host->load(FRINGELUX_AE_BUNDLE);
            made.ready = made.host->registerPlugin() == A_Err_NONE &&
                         made.host->command(PF_Cmd_GLOBAL_SETUP) == PF_Err_NONE &&
                         made.host->command(PF_Cmd_PARAMS_SETUP) == PF_Err_NONE;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_ae_render: %s\n", e.what());
        }
        return made;
    }();
    return s;
}

void BM_SmartRenderThroughHostBesideCoreRender(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ready) {
        state.SkipWithError("the plug-in or the GPU engine did not start");
        return;
    }
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    aehost::HostLayer input(PF_PixelFormat_ARGB32, kWidth, kHeight);
    aehost::HostLayer output(PF_PixelFormat_ARGB32, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            input.setRgba(x, y,
                          {static_cast<float>(x % 256) / 255.0f, static_cast<float>(y % 256) / 255.0f,
                           static_cast<float>((x ^ y) % 256) / 255.0f, 1.0f});
        }
    }
    std::vector<std::uint8_t> coreOut(static_cast<std::size_t>(kWidth) * kHeight * 4);
    fringelux::SimpleWorld in{kWidth, kHeight, input.world().rowbytes, input.world().data, 0, 0};
    fringelux::SimpleWorld out{kWidth, kHeight, kWidth * 4, coreOut.data(), 0, 0};

    double hostSeconds = 0;
    double coreSeconds = 0;
    for (auto _ : state) {
        aehost::RenderJob job(input, output);
        const auto t0 = std::chrono::steady_clock::now();
        const aehost::SmartResult result = aehost::runSmartRender(*s.host, job);
        const auto t1 = std::chrono::steady_clock::now();
        // The same values the host's defaults give (the parameter table's defaults).
        FringeluxUniforms uniforms = fringelux::params::defaultUniforms();
        const int core = fringelux::Render(&in, &out, PixelFormat::AE_U8_ARGB, &uniforms);
        const auto t2 = std::chrono::steady_clock::now();
        if (result.render != PF_Err_NONE || core != 0) {
            state.SkipWithError("a render failed");
            return;
        }
        const double host = std::chrono::duration<double>(t1 - t0).count();
        hostSeconds += host;
        coreSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(host);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["host_ms"] = hostSeconds / n * 1e3;
    state.counters["core_ms"] = coreSeconds / n * 1e3;
    state.counters["adapter_share"] = hostSeconds > 0 ? (hostSeconds - coreSeconds) / hostSeconds : 0;
}

BENCHMARK(BM_SmartRenderThroughHostBesideCoreRender)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
