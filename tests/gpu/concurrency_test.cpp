// Several threads render different frames at once on the one shared device.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "gpu_test_support.h"

namespace {

// Renders predictable frames through the process-wide engine, mostly from several threads at once,
// and checks the pixels, the pipeline cache and the log. A worker renders with renderTestFrame,
// checks the result with compareWithExpected and writes the outcome only to its own string slot.
// The main thread reads the slots, the cache size and the log after joining, so no lock is needed
// around the results.
struct Frame {
    int width;
    int height;
    gputest::TestUniforms uniforms;
};

TEST(GpuConcurrency, FourThreadsRenderCorrectFramesOverManyRounds) {
    qv::gpu::Engine::GetInstance().initialize();
    // At 8 bytes a pixel, widths 37, 100 and 5 give rows of 296, 800 and 40 bytes, which miss
    // WebGPU's 256-byte copy alignment; width 64 gives 512 and fits. Padded and unpadded readbacks
    // thus run side by side.
    const Frame frames[] = {
        {37, 9, {2.0F, 0.25F, {}}},
        {64, 4, {1.0F, 0.0F, {}}},
        {100, 3, {0.5F, 1.0F, {}}},
        {5, 17, {4.0F, -0.5F, {}}},
    };
    constexpr int kRounds = 25;
    std::vector<std::string> failures(std::size(frames));
    std::atomic<int> rendered{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < std::size(frames); ++t) {
        threads.emplace_back([&, t] {
            const Frame& f = frames[t];
            for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
                // The salt changes the source pattern from round to round, so a stale result of an
                // earlier round shows up as a mismatch.
                const int salt = static_cast<int>(t) * 7 + round;
                const auto pixels = gputest::renderTestFrame(f.width, f.height, salt, f.uniforms);
                failures[t] = gputest::compareWithExpected(pixels, f.width, f.height, salt, f.uniforms);
                if (!failures[t].empty()) {
                    failures[t] = "round " + std::to_string(round) + ": " + failures[t];
                }
                rendered.fetch_add(1);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < failures.size(); ++t) {
        EXPECT_EQ(failures[t], "") << "thread " << t;
    }
    // A thread stops after its first mismatch, so the full 4 x 25 = 100 frames also prove that no
    // thread gave up early.
    EXPECT_EQ(rendered.load(), kRounds * static_cast<int>(std::size(frames)));
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
    // Many frames here need padding, yet the message may appear at most once.
    EXPECT_LE(gputest::countLogLines("[Texture] Readback requires alignment padding: "), 1U);
}

// Frames of two shader texts start together on eight threads with nothing compiled yet: every
// frame is right, and the engine keeps one compiled pipeline per text.
TEST(GpuConcurrency, ThreadsShareOneCompiledPipelinePerConfiguration) {
    auto& engine = qv::gpu::Engine::GetInstance();
    engine.initialize();
    engine.pipelineCache.clear();
    // The second text differs only by a trailing comment: a different cache key, but the same
    // expected pixels.
    const std::string shaders[] = {gputest::kTestShader,
                                   std::string(gputest::kTestShader) + "\n// variant\n"};
    const gputest::TestUniforms uniforms{2.0F, 0.5F, {}};
    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    std::vector<std::string> failures(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start gate: the count falls from 8 to 0 as the threads arrive, and none renders
            // before the last one is there, so the first compilations really compete.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            std::string& failure = failures[static_cast<std::size_t>(t)];
            for (int round = 0; round < kRounds && failure.empty(); ++round) {
                const int salt = t * 11 + round;
                // In round 0 the even threads take the first text and the odd ones the second,
                // four threads on each; every round swaps them.
                const auto& shader = shaders[static_cast<std::size_t>(t + round) % 2];
                const auto pixels = gputest::renderTestFrame(16, 5, salt, uniforms, shader);
                failure = gputest::compareWithExpected(pixels, 16, 5, salt, uniforms);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < failures.size(); ++t) {
        EXPECT_EQ(failures[t], "") << "thread " << t;
    }
    EXPECT_EQ(engine.pipelineCache.size(), 2U);
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

// A clean-up releases the compiled pipelines with the device; the next start builds them anew.
TEST(GpuConcurrency, CleanUpReleasesTheCompiledPipelines) {
    auto& engine = qv::gpu::Engine::GetInstance();
    engine.initialize();
    const gputest::TestUniforms uniforms{1.0F, 0.0F, {}};
    EXPECT_EQ(gputest::compareWithExpected(gputest::renderTestFrame(8, 2, 1, uniforms), 8, 2, 1, uniforms),
              "");
    EXPECT_GE(engine.pipelineCache.size(), 1U);
    engine.cleanupInternal();
    EXPECT_EQ(engine.pipelineCache.size(), 0U);
    engine.initialize();
    // Salt 2 instead of 1 gives another pattern, so pixels left from before the clean-up could not
    // pass.
    EXPECT_EQ(gputest::compareWithExpected(gputest::renderTestFrame(8, 2, 2, uniforms), 8, 2, 2, uniforms),
              "");
    EXPECT_EQ(gputest::countLogLines("[WGPU uncaptured]"), 0U) << gputest::logText();
}

}  // namespace
