// The row loop on the Windows thread pool: the contract's checks, every pixel once with padding
// left alone, rows really spread over several threads, and a whole frame converted on the pool
// equal to the same conversion done serially.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "ParallelRows.h"
#include "PixelCaster.h"
#include "PixelConversion.h"
#include "Pixels.h"

namespace {

using Word = std::uint32_t;

std::atomic<int> g_calls{0};

bool countCall(void* /*refcon*/, int x, int y, Word* in, Word* out) {
    g_calls.fetch_add(1);
    *out = *in + static_cast<Word>(x) * 1000U + static_cast<Word>(y);
    return true;  // ignored
}

struct Frame {
    int width;
    int height;
    std::size_t srcPitch;  // in words
    std::size_t dstPitch;
    std::vector<Word> src;
    std::vector<Word> dst;

    Frame(int w, int h, std::size_t sp, std::size_t dp)
        : width(w),
          height(h),
          srcPitch(sp),
          dstPitch(dp),
          src(sp * static_cast<std::size_t>(h), 7),
          dst(dp * static_cast<std::size_t>(h), 0xEEEEEEEEU) {}

    bool run(std::size_t srcRowBytes, std::size_t dstRowBytes) {
        return iterateParallelRaw<Word, Word>(&countCall, nullptr, src.data(), srcRowBytes, dst.data(),
                                              dstRowBytes, width, height);
    }
    bool run() { return run(srcPitch * sizeof(Word), dstPitch * sizeof(Word)); }

    void expectConvertedWithPaddingUntouched() const {
        for (int y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < dstPitch; ++x) {
                const Word v = dst[static_cast<std::size_t>(y) * dstPitch + x];
                if (x < static_cast<std::size_t>(width)) {
                    ASSERT_EQ(v, 7 + x * 1000 + static_cast<Word>(y)) << "x " << x << " y " << y;
                } else {
                    ASSERT_EQ(v, 0xEEEEEEEEU) << "padding at x " << x << " y " << y;
                }
            }
        }
    }
    bool untouched() const {
        for (const Word v : dst) {
            if (v != 0xEEEEEEEEU) {
                return false;
            }
        }
        return true;
    }
};

TEST(WindowsRowLoop, RefusesBadArgumentsWithoutCallingAnything) {
    Frame frame(8, 4, 8, 8);
    const std::size_t bytes = 8 * sizeof(Word);
    g_calls = 0;
    struct Case {
        const char* what;
        bool result;
    };
    const Case cases[] = {
        {"null source",
         iterateParallelRaw<Word, Word>(&countCall, nullptr, nullptr, bytes, frame.dst.data(), bytes, 8, 4)},
        {"null destination",
         iterateParallelRaw<Word, Word>(&countCall, nullptr, frame.src.data(), bytes, nullptr, bytes, 8, 4)},
        {"null function", iterateParallelRaw<Word, Word>(nullptr, nullptr, frame.src.data(), bytes,
                                                         frame.dst.data(), bytes, 8, 4)},
        {"width 0", iterateParallelRaw<Word, Word>(&countCall, nullptr, frame.src.data(), bytes,
                                                   frame.dst.data(), bytes, 0, 4)},
        {"height 0", iterateParallelRaw<Word, Word>(&countCall, nullptr, frame.src.data(), bytes,
                                                    frame.dst.data(), bytes, 8, 0)},
        {"negative width", iterateParallelRaw<Word, Word>(&countCall, nullptr, frame.src.data(), bytes,
                                                          frame.dst.data(), bytes, -1, 4)},
        {"source row one byte short", frame.run(bytes - 1, bytes)},
        {"destination row one byte short", frame.run(bytes, bytes - 1)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.result) << c.what;
    }
    EXPECT_EQ(g_calls.load(), 0);
    EXPECT_TRUE(frame.untouched());
}

// Every pixel once, at its address, and nothing past a row's pixels: exact row bytes, a single
// row (which may run on the calling thread alone) and padded rows on both sides.
TEST(WindowsRowLoop, ConvertsEveryPixelOnceAndLeavesPaddingAlone) {
    const struct {
        const char* what;
        int width, height;
        std::size_t srcPitch, dstPitch;
    } cases[] = {
        {"exact row bytes", 13, 9, 13, 13},
        {"one row", 257, 1, 257, 260},
        {"padded rows", 37, 301, 40, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame(c.width, c.height, c.srcPitch, c.dstPitch);
        g_calls = 0;
        EXPECT_FALSE(frame.run());
        EXPECT_EQ(g_calls.load(), c.width * c.height);
        frame.expectConvertedWithPaddingUntouched();
    }
}

// Rows that take a while must be shared out: a serial loop (what MinGW's parallel policy gives)
// would see one thread only. Pixels of one row stay in order on one thread.
struct ThreadLog {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<DWORD> threads;
    bool someoneWaited = false;
    std::vector<int> lastX;
    std::atomic<bool> inOrder{true};
};

bool recordThread(void* refcon, int x, int y, Word* /*in*/, Word* /*out*/) {
    auto& log = *static_cast<ThreadLog*>(refcon);
    if (x == 0) {
        std::unique_lock lock(log.mutex);
        log.threads.insert(::GetCurrentThreadId());
        log.arrived.notify_all();
        // The first row holds its thread until a second thread takes a row (or a generous
        // time has passed), so a loop that runs every row on one thread shows as exactly that.
        if (!log.someoneWaited) {
            log.someoneWaited = true;
            log.arrived.wait_for(lock, std::chrono::seconds(10), [&log] { return log.threads.size() > 1; });
        }
    }
    // Each row is written by one thread only, so its slot needs no lock.
    int& last = log.lastX[static_cast<std::size_t>(y)];
    if (last != x - 1) {
        log.inOrder = false;
    }
    last = x;
    return false;
}

TEST(WindowsRowLoop, RowsRunOnSeveralPoolThreadsEachInOrder) {
    const int width = 64;
    const int height = 96;
    std::vector<Word> src(static_cast<std::size_t>(width * height)), dst(src.size());
    ThreadLog log;
    log.lastX.assign(static_cast<std::size_t>(height), -1);
    EXPECT_FALSE((iterateParallelRaw<Word, Word>(&recordThread, &log, src.data(), width * sizeof(Word),
                                                 dst.data(), width * sizeof(Word), width, height)));
    EXPECT_GT(log.threads.size(), 1U);
    EXPECT_TRUE(log.inOrder);
    for (const int last : log.lastX) {
        ASSERT_EQ(last, width - 1);
    }
}

// A whole frame through the real conversion (pool) against the per-pixel converter run
// serially over the same bytes.
TEST(WindowsRowLoop, WholeFrameOnThePoolEqualsTheSerialConversion) {
    const int width = 640;
    const int height = 360;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(dv::Pix8) + 12;
    std::vector<std::uint8_t> host(rowBytes * height);
    std::uint32_t state = 12345;
    for (auto& byte : host) {
        state = state * 1664525U + 1013904223U;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    std::vector<dv::PixHalf> pooled(static_cast<std::size_t>(width * height));
    std::vector<dv::PixHalf> serial(pooled.size());
    ASSERT_FALSE(fringelux::convertToGPU(host.data(), rowBytes, pooled.data(), width, height,
                                         PixelFormat::DV_U8_RGBA));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<dv::Pix8*>(host.data() + static_cast<std::size_t>(y) * rowBytes);
        for (int x = 0; x < width; ++x) {
            PixelCaster<dv::Pix8, dv::PixHalf>::convert(nullptr, x, y, row + x,
                                                        &serial[static_cast<std::size_t>(y * width + x)]);
        }
    }
    EXPECT_EQ(std::memcmp(pooled.data(), serial.data(), pooled.size() * sizeof(dv::PixHalf)), 0);

    // And back out of the GPU layout into a padded host frame.
    std::vector<std::uint8_t> outPooled(rowBytes * height, 0xAB), outSerial(outPooled);
    ASSERT_FALSE(fringelux::convertFromGPU(pooled.data(), outPooled.data(), rowBytes, width, height,
                                           PixelFormat::DV_U8_RGBA));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<dv::Pix8*>(outSerial.data() + static_cast<std::size_t>(y) * rowBytes);
        for (int x = 0; x < width; ++x) {
            PixelCaster<dv::PixHalf, dv::Pix8>::convert(
                nullptr, x, y, &serial[static_cast<std::size_t>(y * width + x)], row + x);
        }
    }
    EXPECT_EQ(outPooled, outSerial);
}

}  // namespace
