// The pixel conversions of the 8-bit, 16-bit and 32-bit float layouts of both host orders at
// 1920 x 1080 and 3840 x 2160, each beside its floor measured in the
// same run: a copy of the frame's bytes on its larger side (the GPU array, or the host frame for
// 32-bit floats), row by row on the conversions' own parallel row loop (same threads, same
// split). Each conversion reports "x_copy", its time over that copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ParallelRows.h"
#include "PixelConversion.h"
#include "PixelFormat.h"
#include "Pixels.h"

namespace {

enum class Direction { kToGpu, kFromGpu };

struct Frame {
    int width;
    int height;
    PixelFormat format;

    std::size_t pixels() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    std::size_t hostRowBytes() const { return static_cast<std::size_t>(width) * pixelFormatBytes(format); }
    std::size_t gpuRowBytes() const { return static_cast<std::size_t>(width) * sizeof(dv::PixHalf); }
};

Frame frameOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
            static_cast<PixelFormat>(state.range(0))};
}

std::vector<std::uint8_t> hostFrame(const Frame& frame) {
    const std::size_t bytes = frame.hostRowBytes() * static_cast<std::size_t>(frame.height);
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    if (frame.format == PixelFormat::AE_F32_ARGB || frame.format == PixelFormat::DV_F32_RGBA) {
        auto* values = reinterpret_cast<float*>(data.data());
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            values[i] = static_cast<float>(i % 1000) / 1000.0f;
        }
    }
    if (frame.format == PixelFormat::AE_U16_ARGB) {
        auto* values = reinterpret_cast<std::uint16_t*>(data.data());
        for (std::size_t i = 0; i < bytes / 2; ++i) {
            values[i] = static_cast<std::uint16_t>(values[i] % 32769);
        }
    }
    return data;
}

// The floor: `rowBytes` x `rows` copied one row per work item of the conversions' row loop.
struct RowCopy {
    const std::uint8_t* src;
    std::uint8_t* dst;
    std::size_t rowBytes;
};

void copyRows(const RowCopy& copy, int rows) {
    fringelux::detail::forEachRowParallel(
        rows,
        [](void* context, int y) {
            const auto& c = *static_cast<const RowCopy*>(context);
            const std::size_t offset = static_cast<std::size_t>(y) * c.rowBytes;
            std::memcpy(c.dst + offset, c.src + offset, c.rowBytes);
        },
        const_cast<RowCopy*>(&copy));
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Alternates conversion and copy in every iteration so both see the same machine load; the
// benchmark's own time is the conversion's.
void runConversion(benchmark::State& state, Direction direction) {
    const Frame frame = frameOf(state);
    const auto host = hostFrame(frame);
    std::vector<dv::PixHalf> gpu(frame.pixels());
    std::vector<std::uint8_t> hostOut(host.size());
    fringelux::convertToGPU(host.data(), frame.hostRowBytes(), gpu.data(), frame.width, frame.height,
                            frame.format);

    // The frame's bytes on its larger side (the conversion reads or writes all of them),
    // copied between two buffers of that size.
    const std::size_t copyRowBytes = std::max(frame.gpuRowBytes(), frame.hostRowBytes());
    std::vector<std::uint8_t> copySrc(copyRowBytes * static_cast<std::size_t>(frame.height), 0x5A);
    std::vector<std::uint8_t> copyDst(copySrc.size());
    const RowCopy copy{copySrc.data(), copyDst.data(), copyRowBytes};

    double convertTotal = 0.0;
    double copyTotal = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool failed = direction == Direction::kToGpu
                                ? fringelux::convertToGPU(host.data(), frame.hostRowBytes(), gpu.data(),
                                                          frame.width, frame.height, frame.format)
                                : fringelux::convertFromGPU(gpu.data(), hostOut.data(), frame.hostRowBytes(),
                                                            frame.width, frame.height, frame.format);
        benchmark::ClobberMemory();
        const auto converted = std::chrono::steady_clock::now();
        copyRows(copy, frame.height);
        benchmark::ClobberMemory();
        const auto copied = std::chrono::steady_clock::now();
        if (failed) {
            state.SkipWithError("conversion refused");
            return;
        }
        const double convertTime = seconds(converted - start);
        convertTotal += convertTime;
        copyTotal += seconds(copied - converted);
        state.SetIterationTime(convertTime);
    }
    state.SetLabel(pixelFormatName(frame.format));
    state.counters["copy_ms"] = benchmark::Counter(copyTotal * 1e3 / static_cast<double>(state.iterations()));
    state.counters["x_copy"] = benchmark::Counter(copyTotal > 0.0 ? convertTotal / copyTotal : 0.0);
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                 static_cast<double>(frame.pixels()) / 1e6 / convertTotal);
}

void BM_ConvertToGPU(benchmark::State& state) {
    runConversion(state, Direction::kToGpu);
}

void BM_ConvertFromGPU(benchmark::State& state) {
    runConversion(state, Direction::kFromGpu);
}

void frames(benchmark::internal::Benchmark* b) {
    for (const int format : {0, 1, 3, 4, 5, 7}) {
        b->Args({format, 1920, 1080});
        b->Args({format, 3840, 2160});
    }
    b->ArgNames({"fmt", "w", "h"})->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_ConvertToGPU)->Apply(frames);
BENCHMARK(BM_ConvertFromGPU)->Apply(frames);

}  // namespace

BENCHMARK_MAIN();
