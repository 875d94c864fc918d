// The Windows GPU start-up with SwiftShader named as the only Vulkan driver. Under Wine there
// is no Direct3D 12 adapter, so the default request falls back and any-backend requests start
// on SwiftShader through Vulkan.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine.h"
#include "gpu_test_support.h"

namespace {

constexpr const char* kSwiftShader = "SwiftShader Device (Subzero) [Vulkan]";
constexpr const char* kFallbackWarning = "[Engine] D3D12 adapter not available, falling back to auto-select";

TEST(WindowsGpuStartup, DefaultFallsBackOnceAndStartsOnSwiftShader) {
    ::unsetenv("FRINGELUX_GPU_BACKEND");
    auto& engine = qv::gpu::Engine::GetInstance();
    ASSERT_NO_THROW(engine.initialize());
    EXPECT_TRUE(engine.initialized);
    EXPECT_EQ(engine.adapterName, kSwiftShader);
    EXPECT_TRUE(engine.backendOverride.empty());
    EXPECT_EQ(gputest::countLogLines("[Engine] Using D3D12 backend (Windows default)"), 1U);
    EXPECT_EQ(gputest::countLogLines(kFallbackWarning), 1U);
    EXPECT_EQ(gputest::countLevel("warn"), 1U) << gputest::logText();
    // After the fallback the start goes on as any other.
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initialization complete"), 1U);
    EXPECT_EQ(gputest::countLevel("critical"), 0U);
}

TEST(WindowsGpuStartup, VulkanIsRequestedDirectly) {
    ::setenv("FRINGELUX_GPU_BACKEND", "vulkan", 1);
    auto& engine = qv::gpu::Engine::GetInstance();
    ASSERT_NO_THROW(engine.initialize());
    EXPECT_EQ(engine.adapterName, kSwiftShader);
    EXPECT_EQ(engine.backendOverride, "vulkan");
    EXPECT_EQ(gputest::countLogLines("[Engine] Forcing Vulkan backend via FRINGELUX_GPU_BACKEND env var"),
              1U);
    EXPECT_EQ(gputest::countLogLines("Using D3D12 backend"), 0U);
    EXPECT_EQ(gputest::countLevel("warn"), 0U) << gputest::logText();
}

// The values are compared exactly: another case or spelling is "unknown", asks for any
// backend (which finds SwiftShader here) and is kept as it was given.
TEST(WindowsGpuStartup, UnrecognisedValuesAskForAnyBackendWithoutRetry) {
    for (const char* value : {"DX12", "Vulkan", "metal", "vulkan "}) {
        SCOPED_TRACE(std::string("value \"") + value + "\"");
        ::setenv("FRINGELUX_GPU_BACKEND", value, 1);
        auto& engine = qv::gpu::Engine::GetInstance();
        engine.cleanupInternal();
        const std::size_t warningsBefore = gputest::countLevel("warn");
        ASSERT_NO_THROW(engine.initialize());
        EXPECT_EQ(engine.adapterName, kSwiftShader);
        EXPECT_EQ(engine.backendOverride, value);
        EXPECT_EQ(
            gputest::countLogLines(std::string("[Engine] Unknown FRINGELUX_GPU_BACKEND value: ") + value),
            1U);
        EXPECT_EQ(gputest::countLevel("warn"), warningsBefore + 1) << gputest::logText();
        EXPECT_EQ(gputest::countLogLines(kFallbackWarning), 0U);
    }
}

// Direct3D 12 named explicitly and missing: the start fails at once, without the fallback.
TEST(WindowsGpuStartup, RecognisedD3d12WithoutAdapterFailsWithoutRetry) {
    for (const char* value : {"dx12", "d3d12"}) {
        SCOPED_TRACE(value);
        ::setenv("FRINGELUX_GPU_BACKEND", value, 1);
        auto& engine = qv::gpu::Engine::GetInstance();
        try {
            engine.initialize();
            FAIL() << "started without a Direct3D 12 adapter";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "No GPU adapters found");
        }
        EXPECT_FALSE(engine.initialized);
        EXPECT_EQ(engine.backendOverride, value);  // kept after the failed start
        gputest::expectCleanAndUninitialized(engine);
    }
    EXPECT_EQ(gputest::countLogLines("[Engine] Forcing D3D12 backend via FRINGELUX_GPU_BACKEND env var"), 2U);
    EXPECT_EQ(gputest::countLogLines(kFallbackWarning), 0U);
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initialization failed: No GPU adapters found"), 2U);
}

// Every start attempt reads the variable again.
TEST(WindowsGpuStartup, FailedStartIsRetriedWithTheNewValue) {
    ::setenv("FRINGELUX_GPU_BACKEND", "dx12", 1);
    auto& engine = qv::gpu::Engine::GetInstance();
    EXPECT_THROW(engine.initialize(), std::runtime_error);
    EXPECT_EQ(engine.backendOverride, "dx12");

    ::unsetenv("FRINGELUX_GPU_BACKEND");
    ASSERT_NO_THROW(engine.initialize());
    EXPECT_EQ(engine.adapterName, kSwiftShader);
    EXPECT_TRUE(engine.backendOverride.empty());
    EXPECT_EQ(gputest::countLogLines(kFallbackWarning), 1U);
}

}  // namespace
