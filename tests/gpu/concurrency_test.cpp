// Several threads render different frames at once on the one shared device.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "gpu_test_support.h"

namespace {

struct Frame {
    int width;
    int height;
    gputest::TestUniforms uniforms;
};

TEST(GpuConcurrency, FourThreadsRenderCorrectFramesOverManyRounds) {
    qv::gpu::Engine::GetInstance().initialize();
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
    EXPECT_EQ(rendered.load(), kRounds * static_cast<int>(std::size(frames)));
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
    EXPECT_LE(gputest::countLogLines("[Texture] Readback requires alignment padding: "), 1U);
}

}  // namespace
