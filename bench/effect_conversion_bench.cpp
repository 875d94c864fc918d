// Throughput of the pixel conversions at 1920 x 1080 in Mpx/s, beside a plain memcpy of the
// same host bytes as the ceiling.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PixelConversion.h"
#include "PixelFormat.h"
#include "Pixels.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kPixels = double{kWidth} * double{kHeight};

void setRate(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPixels / 1e6,
                                                 benchmark::Counter::kIsRate);
}

std::vector<std::uint8_t> hostFrame(PixelFormat format) {
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * pixelFormatBytes(format);
    std::vector<std::uint8_t> frame(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        frame[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    if (format == PixelFormat::AE_F32_ARGB || format == PixelFormat::DV_F32_RGBA) {
        auto* values = reinterpret_cast<float*>(frame.data());
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            values[i] = static_cast<float>(i % 1000) / 1000.0f;
        }
    }
    return frame;
}

void BM_ConvertToGPU(benchmark::State& state) {
    const auto format = static_cast<PixelFormat>(state.range(0));
    const auto src = hostFrame(format);
    std::vector<dv::PixHalf> gpu(static_cast<std::size_t>(kWidth) * kHeight);
    const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * pixelFormatBytes(format);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            fringelux::convertToGPU(src.data(), rowBytes, gpu.data(), kWidth, kHeight, format));
        benchmark::ClobberMemory();
    }
    state.SetLabel(pixelFormatName(format));
    setRate(state);
}

void BM_ConvertFromGPU(benchmark::State& state) {
    const auto format = static_cast<PixelFormat>(state.range(0));
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(kWidth) * kHeight * pixelFormatBytes(format));
    std::vector<dv::PixHalf> gpu(static_cast<std::size_t>(kWidth) * kHeight);
    const auto src = hostFrame(format);
    fringelux::convertToGPU(src.data(), static_cast<std::size_t>(kWidth) * pixelFormatBytes(format),
                            gpu.data(), kWidth, kHeight, format);
    const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * pixelFormatBytes(format);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            fringelux::convertFromGPU(gpu.data(), dst.data(), rowBytes, kWidth, kHeight, format));
        benchmark::ClobberMemory();
    }
    state.SetLabel(pixelFormatName(format));
    setRate(state);
}

// The ceiling: copying the host frame's bytes once.
void BM_Memcpy(benchmark::State& state) {
    const auto format = static_cast<PixelFormat>(state.range(0));
    const auto src = hostFrame(format);
    std::vector<std::uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetLabel(pixelFormatName(format));
    setRate(state);
}

void formats(benchmark::internal::Benchmark* b) {
    for (const int format : {0, 1, 3, 4}) {
        b->Arg(format);
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ConvertToGPU)->Apply(formats);
BENCHMARK(BM_ConvertFromGPU)->Apply(formats);
BENCHMARK(BM_Memcpy)->Apply(formats);

}  // namespace

BENCHMARK_MAIN();
