// The engine singleton on the real device (SwiftShader through VK_ICD_FILENAMES).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Logger.h"
#include "TempDir.h"
#include "engine.h"
#include "gpu_test_support.h"

namespace {

using qv::gpu::Engine;

using gputest::deviceLostLevels;

// Checks the engine singleton's life cycle: start, repeated start, clean-up, restart, device loss
// and release at process exit. Besides the public fields, the evidence is the process's log, whose
// lines are counted by text or level. The exact counts and the checks for an unstarted engine hold
// only if a test begins with a fresh engine and an empty log. The exit test needs a child process,
// because its log is complete only after that process has ended.
TEST(Engine, InitializesOnceAndSkipsTheSecondCall) {
    auto& engine = gputest::startedEngine();
    ASSERT_TRUE(engine.initialized);
    const WGPUDevice device = engine.device;
    ASSERT_NE(device, nullptr);
    EXPECT_NE(engine.instance, nullptr);
    EXPECT_NE(engine.adapter, nullptr);
    EXPECT_NE(engine.queue, nullptr);

    // The second call must keep the running device: the handle stays the same and the start line
    // is still logged once.
    engine.initialize();
    EXPECT_EQ(engine.device, device);
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initializing WebGPU compute engine..."), 1U);
    // Counts warnings over both calls: one more than the platform's adapter choice adds, so 1 on
    // Linux and 2 on Windows.
    EXPECT_EQ(gputest::countLogLines("[warn] [thread "), 1U + gputest::kStartExtras.warnLines);
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Already initialized, skipping"), 1U);
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initialization complete"), 1U);
    EXPECT_EQ(gputest::countLevel("critical"), 0U);
}

// Four threads race for the first start. One does the work and the other three must find it
// finished, hence one start line, one completion line and three skips.
TEST(Engine, ConcurrentInitializeCallsRunOneAfterTheOther) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] { Engine::GetInstance().initialize(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(Engine::GetInstance().initialized);
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initializing WebGPU compute engine..."), 1U);
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Already initialized, skipping"), 3U);
    EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initialization complete"), 1U);
}

TEST(Engine, NamesTheSwiftShaderAdapterAndItsBackend) {
    auto& engine = gputest::startedEngine();
    EXPECT_EQ(engine.adapterName, "SwiftShader Device (Subzero) [Vulkan]");
    EXPECT_TRUE(engine.backendOverride.empty());
}

TEST(Engine, LogsAdapterRequestedAndDeviceLimits) {
    auto& engine = gputest::startedEngine();
    const auto& limits = engine.deviceLimits;
    EXPECT_EQ(limits.maxTextureDimension2D, 8192U);
    EXPECT_EQ(limits.maxBufferSize, 1ULL << 30);
    // The adapter's numbers depend on the driver, so the expected text is built from the engine's
    // own record; the device's limits are pinned as constants.
    const std::string numbers =
        "maxTextureDimension2D=" + std::to_string(engine.adapterLimits.maxTextureDimension2D) +
        " maxBufferSize=" + std::to_string(engine.adapterLimits.maxBufferSize);
    // This counts every info line of a start, so adding or removing one in the engine's start-up
    // changes the 5.
    EXPECT_EQ(gputest::countLogLines("[info] [thread "), 5U + gputest::kStartExtras.infoLines)
        << gputest::logText();
    EXPECT_EQ(gputest::countLogLines("[Engine] Adapter limits: " + numbers), 1U) << gputest::logText();
    // The request must repeat the adapter's numbers exactly, while the device's limits are checked
    // separately below.
    EXPECT_EQ(gputest::countLogLines("[Engine] Requesting device with raised requiredLimits: " + numbers),
              1U);
    EXPECT_EQ(
        gputest::countLogLines("[Engine] Device limits: maxTextureDimension2D=8192 maxBufferSize=1073741824"),
        1U);
    // Shows that the raised limits were accepted at the first attempt.
    EXPECT_EQ(gputest::countLogLines("retrying with defaults"), 0U);
}

TEST(Engine, LimitRecordsAreUndefinedBeforeStartAndAfterCleanup) {
    auto& engine = Engine::GetInstance();
    EXPECT_TRUE(engine.adapterLimits.isDefault());
    EXPECT_TRUE(engine.deviceLimits.isDefault());
    engine.initialize();
    EXPECT_FALSE(engine.deviceLimits.isDefault());

    // Set only so that the clean-up has a warning to clear.
    engine.setRenderWarning("frame too large");
    engine.cleanupInternal();
    gputest::expectCleanAndUninitialized(engine);
    EXPECT_EQ(engine.getRenderWarning(), "");
    EXPECT_EQ(engine.adapterName, "SwiftShader Device (Subzero) [Vulkan]");  // kept for reports
    // Releasing the device reports its loss (reason Destroyed): the engine's own doing, so
    // no critical line.
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
    EXPECT_EQ(deviceLostLevels(gputest::logText()), (std::vector<std::string>{"info"})) << gputest::logText();
    EXPECT_EQ(gputest::countLogLines("[Engine] Device lost: reason=2 message="), 1U) << gputest::logText();

    // Clean-up of a clean engine does nothing; a new start works.
    engine.cleanupInternal();
    engine.initialize();
    EXPECT_TRUE(engine.initialized);
    // One completion from the first start and one from the restart.
    EXPECT_EQ(gputest::countLogLines("Initialization complete"), 2U);
}

TEST(Engine, RenderWarningSetClearAndCopy) {
    auto& engine = Engine::GetInstance();
    EXPECT_EQ(engine.getRenderWarning(), "");
    engine.setRenderWarning("Unsupported frame size");
    EXPECT_EQ(engine.getRenderWarning(), "Unsupported frame size");
    // A second warning replaces the first and is not appended to it.
    engine.setRenderWarning("second");
    EXPECT_EQ(engine.getRenderWarning(), "second");
    engine.clearRenderWarning();
    EXPECT_EQ(engine.getRenderWarning(), "");
}

TEST(Engine, BuilderAndSessionNeedAnInitializedEngine) {
    auto& engine = Engine::GetInstance();
    ASSERT_FALSE(engine.initialized);
    try {
        (void)engine.createPipelineBuilder();
        // FAIL records the failure and returns from the test, so it does not land in the handler
        // below.
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Engine must be initialized before creating pipeline");
    }
}

struct BackendCase {
    WGPUBackendType backend;
    const char* text;
};

TEST(Engine, AdapterTextNamesEveryBackend) {
    // The last row casts a number that none of the other rows uses, to show that an unlisted value
    // falls back to Unknown just as Undefined does.
    const BackendCase cases[] = {
        {WGPUBackendType_Null, "GPU [Null]"},         {WGPUBackendType_WebGPU, "GPU [WebGPU]"},
        {WGPUBackendType_D3D11, "GPU [Direct3D 11]"}, {WGPUBackendType_D3D12, "GPU [Direct3D 12]"},
        {WGPUBackendType_Metal, "GPU [Metal]"},       {WGPUBackendType_Vulkan, "GPU [Vulkan]"},
        {WGPUBackendType_OpenGL, "GPU [OpenGL]"},     {WGPUBackendType_OpenGLES, "GPU [OpenGL ES]"},
        {WGPUBackendType_Undefined, "GPU [Unknown]"}, {static_cast<WGPUBackendType>(0x42), "GPU [Unknown]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::gpu::adapterText("GPU", c.backend), c.text);
    }
    // An empty name keeps the separating space in front of the bracket.
    EXPECT_EQ(qv::gpu::adapterText("", WGPUBackendType_Metal), " [Metal]");
}

// A loss the engine did not cause itself stays a critical line, also with reason Destroyed.
TEST(Engine, DeviceDestroyedBehindTheEnginesBackIsCritical) {
    auto& engine = gputest::startedEngine();
    wgpuDeviceDestroy(engine.device);
    // The log is read straight after the destroy call without waiting, so the loss must be
    // reported before that call returns.
    EXPECT_EQ(deviceLostLevels(gputest::logText()), (std::vector<std::string>{"critical"}))
        << gputest::logText();
    EXPECT_EQ(gputest::countLogLines("[Engine] Device lost: reason=2 message="), 1U);

    engine.cleanupInternal();  // the device is lost already: no second line
    EXPECT_EQ(deviceLostLevels(gputest::logText()), (std::vector<std::string>{"critical"}))
        << gputest::logText();
}

#if !defined(_WIN32)  // runs itself again as a POSIX child process
// What every run's log ends with: the release at process exit, at level info.
TEST(Engine, ReleaseAtProcessExitLogsTheLossAtInfo) {
    // The same test plays both roles: with this variable set it is the child that starts the
    // engine, without it the parent that launches the child and reads its log.
    constexpr const char* kChildMarker = "FRINGELUX_GPU_EXIT_CHILD";
    if (std::getenv(kChildMarker) != nullptr) {
        gputest::startedEngine();
        // The parent finds the log through this line; its prefix must match the search further
        // down.
        std::cout << "log=" << logger::detail::log_path().string() << std::endl;
        return;  // the engine is released after main returns
    }
    // The link is resolved here because inside the command it would name whichever program the
    // shell runs, not this test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The child must keep its temporary home, or the log would be gone before the parent could
    // read it. The filter limits the child to this one test.
    const std::string command = std::string("env FRINGELUX_KEEP_TEST_HOME=1 ") + kChildMarker + "=1 '" +
                                self + "' --gtest_filter=Engine.ReleaseAtProcessExitLogsTheLossAtInfo";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Reads to the end of the output before pclose, so the child cannot block on a full pipe while
    // the parent waits for it.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    // Waits for the child to end, after which its exit-time log lines are written; a failed check
    // in the child gives a non-zero status.
    ASSERT_EQ(::pclose(pipe), 0) << out;
    const auto at = out.find("log=");
    ASSERT_NE(at, std::string::npos) << out;
    // Takes the text between the prefix and the line end: for "log=/a/b" with the newline at index
    // 8, it starts at 4 and has 8 - 0 - 4 = 4 characters, "/a/b".
    const std::filesystem::path logFile = out.substr(at + 4, out.find('\n', at) - at - 4);
    const std::string log = testsupport::readFile(logFile);
    // Comes after the log has been read into memory, since it deletes the directory that holds it.
    gputest::removeKeptHomeOf(logFile);
    EXPECT_EQ(deviceLostLevels(log), (std::vector<std::string>{"info"})) << log;
    EXPECT_EQ(log.find("] [critical] "), std::string::npos) << log;
}
#endif

}  // namespace
