// The Windows GPU start-up with no Vulkan driver at all (the runner names a manifest that does
// not exist): every request comes back empty or with Dawn's Null backend, which counts as none.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine.h"
#include "gpu_test_support.h"

namespace {

// Starts the shared engine with no usable adapter and checks, for each kind of backend setting,
// the exception, the state left behind and the log. The counts are exact totals, so a test needs a
// log free of lines from other tests' starts.
constexpr const char* kFallbackWarning = "[Engine] D3D12 adapter not available, falling back to auto-select";
constexpr const char* kFailureLine = "[qv::gpu::Engine] Initialization failed: No GPU adapters found";

void expectStartFails(qv::gpu::Engine& engine) {
    try {
        engine.initialize();
        // FAIL returns from this helper at once, so the clean-up check below runs only after the
        // expected exception.
        FAIL() << "started without any adapter: " << engine.adapterName;
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No GPU adapters found");
    }
    gputest::expectCleanAndUninitialized(engine);
}

TEST(WindowsGpuStartupWithoutDriver, DefaultWarnsOnceThenFails) {
    ::unsetenv("FRINGELUX_GPU_BACKEND");
    auto& engine = qv::gpu::Engine::GetInstance();
    expectStartFails(engine);
    EXPECT_TRUE(engine.backendOverride.empty());
    // The automatic second request fails too, yet the whole start logs one warning and one
    // failure.
    EXPECT_EQ(gputest::countLogLines(kFallbackWarning), 1U);
    EXPECT_EQ(gputest::countLogLines(kFailureLine), 1U);
    EXPECT_EQ(gputest::countLevel("critical"), 1U) << gputest::logText();
}

TEST(WindowsGpuStartupWithoutDriver, RecognisedValueFailsAtOnce) {
    for (const char* value : {"vulkan", "dx12", "d3d12"}) {
        SCOPED_TRACE(value);
        ::setenv("FRINGELUX_GPU_BACKEND", value, 1);
        auto& engine = qv::gpu::Engine::GetInstance();
        expectStartFails(engine);
        EXPECT_EQ(engine.backendOverride, value);
    }
    EXPECT_EQ(gputest::countLogLines(kFallbackWarning), 0U);
    // One failure for each of the three values, all on the same engine object, which can be
    // started again after a failure.
    EXPECT_EQ(gputest::countLogLines(kFailureLine), 3U);
}

TEST(WindowsGpuStartupWithoutDriver, UnrecognisedValueWarnsAndDoesNotRetry) {
    ::setenv("FRINGELUX_GPU_BACKEND", "Vulkan", 1);
    auto& engine = qv::gpu::Engine::GetInstance();
    expectStartFails(engine);
    EXPECT_EQ(engine.backendOverride, "Vulkan");
    EXPECT_EQ(gputest::countLogLines("[Engine] Unknown FRINGELUX_GPU_BACKEND value: Vulkan"), 1U);
    // An unknown value already asks for any backend, so there is nothing wider to fall back to.
    EXPECT_EQ(gputest::countLogLines(kFallbackWarning), 0U);
    EXPECT_EQ(gputest::countLevel("warn"), 1U) << gputest::logText();
}

}  // namespace
