// Milliseconds per 1920x1080 half-float frame on the engine's device: the whole GPU side of a
// frame (create session objects, upload, one full-screen pass, read back, release), and the
// upload and the read-back alone. Run with the SwiftShader driver on this machine; the log
// goes to a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Logger.h"
#include "engine.h"
#include "render_session.h"
#include "webgpu/wgpu.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct PassUniforms {
    float gain;
    float pad[11];
};

constexpr const char* kCopyShader = R"(
struct PassUniforms { gain: f32, pad0: vec3<f32>, pad1: vec4<f32>, pad2: vec4<f32> };
@group(0) @binding(0) var source: texture_2d<f32>;
@group(0) @binding(1) var linear: sampler;
@group(0) @binding(2) var<uniform> params: PassUniforms;
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    return vec4<f32>(f32((i << 1u) & 2u) * 2.0 - 1.0, f32(i & 2u) * 2.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
    let uv = p.xy / vec2<f32>(textureDimensions(source));
    return textureSampleLevel(source, linear, uv, 0.0) * params.gain;
}
)";

qv::gpu::Engine& startedEngine() {
    static const bool started = [] {
        // A benchmark program is not the plug-in: it may choose the driver for itself, and it
        // must do so before the WebGPU instance exists. The SwiftShader driver is used unless
        // the caller named one.
        ::setenv("VK_ICD_FILENAMES", "/usr/lib/chromium/vk_swiftshader_icd.json", 0);
        std::string folder = (std::filesystem::temp_directory_path() / "fringelux-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) != nullptr) {
            ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        }
        logger::set_log_base("bench_gpu");
        qv::gpu::Engine::GetInstance().initialize();
        return true;
    }();
    (void)started;
    return qv::gpu::Engine::GetInstance();
}

std::vector<qv::dv::PixHalf> testFrame() {
    std::vector<qv::dv::PixHalf> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto v = static_cast<uint16_t>(0x3000 + (i % 1024));  // halves between 0.125 and 0.25
        pixels[i] = qv::dv::PixHalf{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), 0x3C00};
    }
    return pixels;
}

void setFrameCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight *
                            static_cast<int64_t>(sizeof(qv::dv::PixHalf)));
}

void BM_GpuFrame1080p(benchmark::State& state) {
    auto& engine = startedEngine();
    const auto input = testFrame();
    std::vector<qv::dv::PixHalf> output(input.size());
    const PassUniforms uniforms{1.0F, {}};
    for (auto _ : state) {
        qv::gpu::RenderSession session(engine, kWidth, kHeight);
        auto source = session.createTexture(kWidth, kHeight, WGPUTextureFormat_RGBA16Float);
        source.uploadInternal(input.data(), kWidth, kHeight, 1, sizeof(qv::dv::PixHalf));
        auto uniformBuffer = session.createUniformBuffer(&uniforms);
        auto sampler = session.createSampler(WGPUFilterMode_Linear, WGPUAddressMode_ClampToEdge);
        auto target = session.createTexture(kWidth, kHeight, WGPUTextureFormat_RGBA16Float);
        auto builder = engine.createPipelineBuilder();
        builder.shader(kCopyShader).bind(source).bind(sampler).bind(uniformBuffer).execute(target);
        target.readback(output.data());
        benchmark::DoNotOptimize(output.data());
    }
    setFrameCounters(state);
}
BENCHMARK(BM_GpuFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Upload1080p(benchmark::State& state) {
    auto& engine = startedEngine();
    const auto input = testFrame();
    qv::gpu::RenderSession session(engine, kWidth, kHeight);
    auto texture = session.createTexture(kWidth, kHeight, WGPUTextureFormat_RGBA16Float);
    const wgpu::Queue queue(engine.queue, engine.instance);
    for (auto _ : state) {
        texture.uploadInternal(input.data(), kWidth, kHeight, 1, sizeof(qv::dv::PixHalf));
        queue.submit(0, nullptr);  // hands the queued write to the device, as a frame's pass would
    }
    setFrameCounters(state);
}
BENCHMARK(BM_Upload1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Readback1080p(benchmark::State& state) {
    auto& engine = startedEngine();
    const auto input = testFrame();
    qv::gpu::RenderSession session(engine, kWidth, kHeight);
    auto texture = session.createTexture(kWidth, kHeight, WGPUTextureFormat_RGBA16Float);
    texture.uploadInternal(input.data(), kWidth, kHeight, 1, sizeof(qv::dv::PixHalf));
    std::vector<qv::dv::PixHalf> output(input.size());
    for (auto _ : state) {
        texture.readback(output.data());
        benchmark::DoNotOptimize(output.data());
    }
    setFrameCounters(state);
}
BENCHMARK(BM_Readback1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
