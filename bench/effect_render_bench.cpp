// fringelux::Render at 1920 x 1080 and 3840 x 2160 (8-bit RGBA, the parameter table's
// defaults at 1 and at 16 samples) beside its floor in the same run, and where a frame's time
// goes.
// - BM_RenderBesideFloor: each iteration times one frame through Render ("render_ms") and the
//   floor on the same pixels ("floor_ms"): the least work that gives the same frame, i.e. one
//   pipeline, the textures, sampler, uniform buffer, staging buffer and host arrays made once,
//   then per frame only the upload, the pass and the read-back. The two are timed alternately,
//   in one order on even iterations and in the other on odd ones, each after the queue has
//   settled (a small read-back waits for all earlier GPU work), so neither pays for the other's
//   leftovers. "x_floor" is the ratio of the totals; "x_floor_render_first" and
//   "x_floor_floor_first" are the ratios of the iterations of each order. The first frame of
//   each (pipeline build, first resources) is run before the timing starts.
// - BM_SmallReadbackAfterFrame: a 64 x 1 read-back right after a 1080p frame beside the same
//   read-back on a settled queue: what a frame leaves behind for the next GPU operation.
// - BM_RenderPhases: the steps of a frame of a new size one by one, each waited for, in
//   milliseconds: the host-side arrays, input conversion, session objects (what the first frame
//   of a size pays; later frames of that size take them over), pipeline build (a cold build:
//   what the first frame pays), upload, pass, read-back and output conversion. On SwiftShader
//   the pass's drawing partly lands in the read-back, which waits for it.
// Run with VK_ICD_FILENAMES=/usr/lib/chromium/vk_swiftshader_icd.json on a machine without a
// GPU. SwiftShader renders on the processor: a 4K frame takes seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ParamDefaults.h"
#include "PixelConversion.h"
#include "PixelFormat.h"
#include "Render.h"
#include "ShaderSource.h"
#include "SimpleWorld.h"
#include "engine.h"
#include "render_pipeline_builder.h"
#include "render_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr PixelFormat kFormat = PixelFormat::DV_U8_RGBA;

bool engineStarted() {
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

// The started engine, or null (and the benchmark skipped) when it did not start.
qv::gpu::Engine* readyEngine(benchmark::State& state) {
    if (!engineStarted()) {
        state.SkipWithError("GPU engine not available");
        return nullptr;
    }
    return &qv::gpu::Engine::GetInstance();
}

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct HostFrame {
    int width;
    int height;
    std::uint32_t samples;
    std::size_t rowBytes;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;

    HostFrame(int w, int h, std::uint32_t sampleCount = 16)
        : width(w),
          height(h),
          samples(sampleCount),
          rowBytes(static_cast<std::size_t>(w) * pixelFormatBytes(kFormat)),
          input(rowBytes * static_cast<std::size_t>(h)),
          output(input.size()) {
        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 11));
        }
    }
    std::size_t pixels() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    int render() {
        fringelux::SimpleWorld in{width, height, static_cast<std::int32_t>(rowBytes), input.data(), 0, 0};
        fringelux::SimpleWorld out{width, height, static_cast<std::int32_t>(rowBytes), output.data(), 0, 0};
        FringeluxUniforms uniforms = fringelux::params::defaultUniforms();
        uniforms.samples = samples;
        return fringelux::Render(&in, &out, kFormat, &uniforms);
    }
};

// The uniforms and sampler Render gives a frame of this size.
FringeluxUniforms frameUniforms(const HostFrame& frame) {
    FringeluxUniforms uniforms = fringelux::params::defaultUniforms();
    uniforms.samples = frame.samples;
    uniforms.resolution = {static_cast<float>(frame.width), static_cast<float>(frame.height)};
    uniforms.pix_size = {1.0f / static_cast<float>(frame.width), 1.0f / static_cast<float>(frame.height)};
    return uniforms;
}

WGPUAddressMode addressModeFor(std::uint32_t edgeMode) {
    return edgeMode == 1 ? WGPUAddressMode_MirrorRepeat
                         : (edgeMode == 3 ? WGPUAddressMode_Repeat : WGPUAddressMode_ClampToEdge);
}

// A small read-back after a step waits for all GPU work submitted before it.
struct Fence {
    qv::gpu::RenderSession session;
    qv::gpu::Texture texture;
    std::vector<qv::dv::PixHalf> pixels = std::vector<qv::dv::PixHalf>(64);
    explicit Fence(qv::gpu::Engine& engine)
        : session(engine, 64, 1), texture(session.createTexture(64, 1, WGPUTextureFormat_RGBA16Float)) {}
    void wait() { texture.readback(pixels.data()); }
};

// Everything of the frame's GPU side made once: the floor runs only upload, pass and read-back.
struct ReadyPass {
    qv::gpu::RenderSession session;
    FringeluxUniforms uniforms;
    qv::gpu::Texture input;
    qv::gpu::Texture output;
    qv::gpu::UniformBuffer<FringeluxUniforms> uniformBuffer;
    qv::gpu::Sampler sampler;
    qv::gpu::RenderPipelineBuilder builder;
    std::vector<qv::dv::PixHalf> upload;
    std::vector<qv::dv::PixHalf> readback;

    ReadyPass(qv::gpu::Engine& engine, const HostFrame& frame)
        : session(engine, frame.width, frame.height),
          uniforms(frameUniforms(frame)),
          input(session.createTexture(frame.width, frame.height, WGPUTextureFormat_RGBA16Float)),
          output(session.createTexture(frame.width, frame.height, WGPUTextureFormat_RGBA16Float)),
          uniformBuffer(session.createUniformBuffer<FringeluxUniforms>(&uniforms)),
          sampler(session.createSampler(WGPUFilterMode_Linear, addressModeFor(uniforms.border_type))),
          builder(engine.createPipelineBuilder()),
          upload(frame.pixels()),
          readback(frame.pixels()) {
        fringelux::convertToGPU(frame.input.data(), frame.rowBytes,
                                reinterpret_cast<dv::PixHalf*>(upload.data()), frame.width, frame.height,
                                kFormat);
        builder.shader(std::string(fringelux::chromaticShaderSource()))
            .entryPoints("vs_main", "fs_chromatic")
            .bind(input)
            .bind(sampler)
            .bind(uniformBuffer);
        builder.prepare(output.format);
    }
    void run() {
        input.uploadInternal(upload.data(), input.width, input.height, 1, sizeof(qv::dv::PixHalf));
        builder.execute(output);
        output.readback(readback.data());
    }
};

void BM_RenderBesideFloor(benchmark::State& state) {
    qv::gpu::Engine* const started = readyEngine(state);
    if (started == nullptr) {
        return;
    }
    auto& engine = *started;
    HostFrame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<std::uint32_t>(state.range(2)));
    ReadyPass floor(engine, frame);
    Fence fence(engine);
    // The first of each makes what later frames reuse: not what a frame costs afterwards.
    floor.run();
    if (frame.render() != 0) {
        state.SkipWithError("render failed");
        return;
    }
    std::vector<std::uint8_t> floorFrame(frame.output.size());
    fringelux::convertFromGPU(reinterpret_cast<const dv::PixHalf*>(floor.readback.data()), floorFrame.data(),
                              frame.rowBytes, frame.width, frame.height, kFormat);
    if (floorFrame != frame.output) {
        state.SkipWithError("the floor does not give Render's frame");
        return;
    }
    // Each timed after the queue has settled.
    const auto timed = [&fence](const auto& step) {
        fence.wait();
        const auto start = Clock::now();
        step();
        return millis(Clock::now() - start);
    };
    double render[2] = {0.0, 0.0};  // by order: render first, floor first
    double floored[2] = {0.0, 0.0};
    int result = 0;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        const int order = static_cast<int>(iteration++ % 2);
        double renderMs = 0.0;
        if (order == 0) {
            renderMs = timed([&] { result = frame.render(); });
            floored[order] += timed([&] { floor.run(); });
        } else {
            floored[order] += timed([&] { floor.run(); });
            renderMs = timed([&] { result = frame.render(); });
        }
        if (result != 0) {
            state.SkipWithError("render failed");
            return;
        }
        render[order] += renderMs;
        state.SetIterationTime(renderMs / 1e3);
    }
    const double n = static_cast<double>(state.iterations());
    const double renderTotal = render[0] + render[1];
    const double floorTotal = floored[0] + floored[1];
    state.counters["render_ms"] = renderTotal / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["x_floor"] = floorTotal > 0.0 ? renderTotal / floorTotal : 0.0;
    state.counters["x_floor_render_first"] = floored[0] > 0.0 ? render[0] / floored[0] : 0.0;
    state.counters["x_floor_floor_first"] = floored[1] > 0.0 ? render[1] / floored[1] : 0.0;
}

// What a frame leaves for the next GPU operation: a 64 x 1 read-back right after Render
// ("after_frame_ms") beside the same read-back once the queue has settled ("settled_ms", its
// floor); "x_settled" is the ratio. A wait that queued up empty submissions would show here.
void BM_SmallReadbackAfterFrame(benchmark::State& state) {
    qv::gpu::Engine* const started = readyEngine(state);
    if (started == nullptr) {
        return;
    }
    HostFrame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<std::uint32_t>(state.range(2)));
    Fence fence(*started);
    if (frame.render() != 0) {
        state.SkipWithError("render failed");
        return;
    }
    double afterFrame = 0.0;
    double settled = 0.0;
    for (auto _ : state) {
        if (frame.render() != 0) {
            state.SkipWithError("render failed");
            return;
        }
        auto start = Clock::now();
        fence.wait();
        const double after = millis(Clock::now() - start);
        fence.wait();
        start = Clock::now();
        fence.wait();
        settled += millis(Clock::now() - start);
        afterFrame += after;
        state.SetIterationTime(after / 1e3);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["after_frame_ms"] = afterFrame / n;
    state.counters["settled_ms"] = settled / n;
    state.counters["x_settled"] = settled > 0.0 ? afterFrame / settled : 0.0;
}

void BM_RenderPhases(benchmark::State& state) {
    qv::gpu::Engine* const started = readyEngine(state);
    if (started == nullptr) {
        return;
    }
    auto& engine = *started;
    HostFrame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Fence fence(engine);
    struct Phases {
        double arrays = 0, convertIn = 0, session = 0, pipeline = 0, upload = 0, pass = 0, readback = 0,
               convertOut = 0;
    } total;
    for (auto _ : state) {
        engine.pipelineCache.clear();  // the build a frame paid for before pipelines were kept
        fence.wait();
        auto t = Clock::now();
        const auto lap = [&t](double& phase) {
            const auto now = Clock::now();
            phase += millis(now - t);
            t = now;
        };
        const auto upload = std::make_unique_for_overwrite<dv::PixHalf[]>(frame.pixels());
        const auto readback = std::make_unique_for_overwrite<dv::PixHalf[]>(frame.pixels());
        lap(total.arrays);
        fringelux::convertToGPU(frame.input.data(), frame.rowBytes, upload.get(), frame.width, frame.height,
                                kFormat);
        lap(total.convertIn);
        qv::gpu::RenderSession session(engine, frame.width, frame.height);
        const FringeluxUniforms uniforms = frameUniforms(frame);
        auto input = session.createTexture(frame.width, frame.height, WGPUTextureFormat_RGBA16Float);
        auto uniformBuffer = session.createUniformBuffer<FringeluxUniforms>(&uniforms);
        auto sampler = session.createSampler(WGPUFilterMode_Linear, addressModeFor(uniforms.border_type));
        auto output = session.createTexture(frame.width, frame.height, WGPUTextureFormat_RGBA16Float);
        auto builder = engine.createPipelineBuilder();
        builder.shader(std::string(fringelux::chromaticShaderSource()))
            .entryPoints("vs_main", "fs_chromatic")
            .bind(input)
            .bind(sampler)
            .bind(uniformBuffer);
        fence.wait();
        lap(total.session);
        builder.prepare(output.format);
        fence.wait();
        lap(total.pipeline);
        input.uploadInternal(reinterpret_cast<const qv::dv::PixHalf*>(upload.get()), input.width,
                             input.height, 1, sizeof(qv::dv::PixHalf));
        fence.wait();
        lap(total.upload);
        builder.execute(output);
        fence.wait();
        lap(total.pass);
        output.readback(reinterpret_cast<qv::dv::PixHalf*>(readback.get()));
        lap(total.readback);
        fringelux::convertFromGPU(readback.get(), frame.output.data(), frame.rowBytes, frame.width,
                                  frame.height, kFormat);
        lap(total.convertOut);
        benchmark::ClobberMemory();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["arrays_ms"] = total.arrays / n;
    state.counters["convert_in_ms"] = total.convertIn / n;
    state.counters["session_ms"] = total.session / n;
    state.counters["pipeline_ms"] = total.pipeline / n;
    state.counters["upload_ms"] = total.upload / n;
    state.counters["pass_ms"] = total.pass / n;
    state.counters["readback_ms"] = total.readback / n;
    state.counters["convert_out_ms"] = total.convertOut / n;
}

}  // namespace

// Iterations come in pairs, one of each order; fewer for the frames that take seconds.
BENCHMARK(BM_RenderBesideFloor)
    ->ArgNames({"w", "h", "samples"})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 16})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_RenderBesideFloor)
    ->ArgNames({"w", "h", "samples"})
    ->Args({3840, 2160, 1})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_RenderBesideFloor)
    ->ArgNames({"w", "h", "samples"})
    ->Args({3840, 2160, 16})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_SmallReadbackAfterFrame)
    ->ArgNames({"w", "h", "samples"})
    ->Args({1920, 1080, 16})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_RenderPhases)->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPhases)->Args({3840, 2160})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
