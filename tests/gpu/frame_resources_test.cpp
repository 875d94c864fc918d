// The frames' resource pool on the real device: which set a frame gets, the bounds on what is
// kept, and the release on clean-up and device loss.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine.h"
#include "frame_resources.h"
#include "gpu_test_support.h"
#include "render_session.h"

namespace {

using qv::gpu::Engine;
using qv::gpu::FrameResourceLimits;
using qv::gpu::FrameResourcePool;
using qv::gpu::RenderSession;

constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_RGBA16Float;

// What identifies a set: the handle of its source texture.
WGPUTexture idOf(const FrameResourcePool::Lease& lease) {
    return lease->input.handle.get();
}

class FrameResources : public ::testing::Test {
protected:
    Engine& engine = gputest::startedEngine();
    RenderSession session{engine, 4, 4};
};

TEST_F(FrameResources, AFrameOfTheSameSizeAndFormatTakesOverTheReturnedSet) {
    FrameResourcePool pool;
    WGPUTexture first = nullptr;
    {
        const auto lease = pool.checkout(session, 6, 3, kFormat);
        first = idOf(lease);
        EXPECT_EQ(lease->width, 6);
        EXPECT_EQ(lease->height, 3);
        EXPECT_EQ(lease->format, kFormat);
        EXPECT_EQ(lease->output.width, 6);
        EXPECT_EQ(lease->output.height, 3);
        EXPECT_NE(lease->upload, nullptr);
        EXPECT_NE(lease->readback, nullptr);
        EXPECT_EQ(pool.idleCount(), 0U);
    }
    EXPECT_EQ(pool.idleCount(), 1U);
    {
        const auto again = pool.checkout(session, 6, 3, kFormat);
        EXPECT_EQ(idOf(again), first);
        EXPECT_EQ(pool.idleCount(), 0U);
    }
    // Another width, height or format gets a set of its own.
    for (const auto& [w, h, format] : {std::tuple{3, 6, kFormat}, std::tuple{6, 4, kFormat},
                                       std::tuple{6, 3, WGPUTextureFormat_RGBA8Unorm}}) {
        const auto other = pool.checkout(session, w, h, format);
        EXPECT_NE(idOf(other), first);
        EXPECT_EQ(other->input.format, format);
    }
    EXPECT_EQ(pool.idleCount(), 4U);
}

TEST_F(FrameResources, NonPositiveSizesThrowAndNothingIsKept) {
    FrameResourcePool pool;
    EXPECT_THROW((void)pool.checkout(session, 0, 4, kFormat), std::invalid_argument);
    EXPECT_THROW((void)pool.checkout(session, 4, -1, kFormat), std::invalid_argument);
    EXPECT_EQ(pool.idleCount(), 0U);
}

TEST_F(FrameResources, FramesOnSeveralThreadsAtOnceNeverShareASet) {
    FrameResourcePool pool;
    {
        const auto a = pool.checkout(session, 8, 8, kFormat);
        const auto b = pool.checkout(session, 8, 8, kFormat);
        EXPECT_NE(idOf(a), idOf(b));
    }
    EXPECT_EQ(pool.idleCount(), 2U);

    // Each thread marks the set it holds and finds its mark still there before giving it back.
    constexpr int kThreads = 6;
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            RenderSession own(engine, 8, 8);
            for (int round = 0; round < 200; ++round) {
                const auto lease = pool.checkout(own, 8, 8, kFormat);
                lease->upload[0].red = static_cast<std::uint16_t>(t);
                std::this_thread::yield();
                if (lease->upload[0].red != t) {
                    ++shared;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.load(), 0);
    EXPECT_LE(pool.idleCount(), static_cast<std::size_t>(kThreads));
}

// A released texture's handle may come back for a new one, so what is kept is told by the
// idle count: taking a kept set lowers it, making a new one does not.
TEST_F(FrameResources, IdleSetsAreBoundedInNumberAndBytesKeepingTheLatest) {
    FrameResourcePool pool(FrameResourceLimits{3, 1U << 20});
    {
        // Five sets out at once, of five widths, given back from the widest to the narrowest:
        // the three returned last (widths 3, 2, 1) are kept.
        std::vector<FrameResourcePool::Lease> leases;
        for (int w = 1; w <= 5; ++w) {
            leases.push_back(pool.checkout(session, w, 2, kFormat));
        }
        while (!leases.empty()) {
            leases.pop_back();
        }
    }
    EXPECT_EQ(pool.idleCount(), 3U);
    {
        std::vector<FrameResourcePool::Lease> leases;
        for (const auto& [w, idleAfter] :
             {std::pair{5, 3U}, std::pair{4, 3U}, std::pair{1, 2U}, std::pair{3, 1U}, std::pair{2, 0U}}) {
            leases.push_back(pool.checkout(session, w, 2, kFormat));
            EXPECT_EQ(pool.idleCount(), idleAfter) << "width " << w;
        }
    }

    // 512 x 64 pixels hold 5 x 256 KiB = 1.25 MiB, over the byte limit: kept, but alone.
    WGPUTexture large = nullptr;
    {
        const auto lease = pool.checkout(session, 512, 64, kFormat);
        EXPECT_EQ(lease->bytes(), 5U * 512 * 8 * 64);
        large = idOf(lease);
    }
    EXPECT_EQ(pool.idleCount(), 1U);
    const auto again = pool.checkout(session, 512, 64, kFormat);
    EXPECT_EQ(idOf(again), large);
    EXPECT_EQ(pool.idleCount(), 0U);
}

TEST_F(FrameResources, ClearReleasesIdleSetsAndASetOutIsNotKeptAfterwards) {
    FrameResourcePool pool;
    std::optional<FrameResourcePool::Lease> out(pool.checkout(session, 4, 4, kFormat));
    { (void)pool.checkout(session, 5, 5, kFormat); }
    EXPECT_EQ(pool.idleCount(), 1U);
    pool.clear();
    EXPECT_EQ(pool.idleCount(), 0U);
    out.reset();
    EXPECT_EQ(pool.idleCount(), 0U);
    { (void)pool.checkout(session, 4, 4, kFormat); }  // later frames are kept again
    EXPECT_EQ(pool.idleCount(), 1U);
}

// The engine's own pool: emptied when the device is lost behind its back and at clean-up.
TEST_F(FrameResources, TheEnginesSetsGoWithALostDevice) {
    { (void)engine.frameResources.checkout(session, 4, 4, kFormat); }
    std::optional<FrameResourcePool::Lease> out(engine.frameResources.checkout(session, 4, 4, kFormat));
    { (void)engine.frameResources.checkout(session, 2, 2, kFormat); }
    EXPECT_EQ(engine.frameResources.idleCount(), 1U);
    wgpuDeviceDestroy(engine.device);
    EXPECT_EQ(engine.frameResources.idleCount(), 0U);
    out.reset();
    EXPECT_EQ(engine.frameResources.idleCount(), 0U);
}

TEST_F(FrameResources, CleanUpReleasesTheEnginesSets) {
    { (void)engine.frameResources.checkout(session, 4, 4, kFormat); }
    EXPECT_EQ(engine.frameResources.idleCount(), 1U);
    engine.cleanupInternal();
    EXPECT_EQ(engine.frameResources.idleCount(), 0U);
    gputest::expectCleanAndUninitialized(engine);
}

}  // namespace
