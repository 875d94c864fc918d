// The wgpu layer's promises that the engine relies on, checked on the real implementation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine.h"
#include "gpu_test_support.h"
#include "webgpu/owned.h"
#include "webgpu/wgpu.h"

namespace {

using qv::gpu::Engine;

// Runs `fn` with standard output redirected into a file and returns what it printed.
template <typename Fn>
std::string captureStdout(Fn&& fn) {
    testsupport::TempDir dir("fringelux-stdout");
    const auto file = dir.path() / "stdout.txt";
    // Text already buffered for the real standard output is flushed before the swap. Otherwise it
    // would be written after it and end up in the captured result.
    std::fflush(stdout);
    // Keeps a second descriptor on the original output, so that the later dup2 has something to
    // restore STDOUT_FILENO from.
    const int saved = ::dup(STDOUT_FILENO);
    FILE* sink = std::fopen(file.string().c_str(), "w");
    ::dup2(::fileno(sink), STDOUT_FILENO);
    fn();
    // stdout still holds what `fn` printed in its own buffer. It must go out while descriptor 1
    // points at the file, or it would reach the restored output and be missing from the result.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::fclose(sink);
    return testsupport::readFile(file);
}

// "Undefined" is the all-ones value of the field's width: 0xFFFFFFFF for the 32-bit limits and
// 0xFFFFFFFFFFFFFFFF for the 64-bit maxBufferSize.
TEST(WgpuLayer, DefaultLimitsMarkEveryLimitUndefined) {
    wgpu::SupportedLimits limits;
    EXPECT_TRUE(limits.isDefault());
    EXPECT_EQ(limits.nextInChain, nullptr);
    EXPECT_EQ(limits.maxTextureDimension2D, 0xFFFFFFFFU);
    EXPECT_EQ(limits.maxBufferSize, 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(limits.maxImmediateSize, 0xFFFFFFFFU);
    EXPECT_EQ(limits.minUniformBufferOffsetAlignment, 0xFFFFFFFFU);
    limits.maxBufferSize = 1024;
    // Zero counts as a limit that was set, not as an undefined one. setDefault then has to bring
    // both changed fields back to all ones for isDefault to hold again.
    limits.maxImmediateSize = 0;
    EXPECT_FALSE(limits.isDefault());
    limits.setDefault();
    EXPECT_TRUE(limits.isDefault());
}

// WGPU_STRLEN as the length means "read up to the terminator", while an explicit length cuts the
// text: "abcdef" with 2 gives "ab". A null pointer with WGPU_STRLEN is the absent string, which
// toStringOrNull shows as "<null>"; a non-null pointer with length 0 is a present but empty
// string.
TEST(WgpuLayer, StringViewsOfEveryKind) {
    EXPECT_EQ(wgpu::toString(WGPUStringView{nullptr, 0}), "");
    EXPECT_EQ(wgpu::toString(WGPUStringView{"abc", WGPU_STRLEN}), "abc");
    EXPECT_EQ(wgpu::toString(WGPUStringView{"abcdef", 2}), "ab");
    EXPECT_EQ(wgpu::toStringOrNull(WGPUStringView{nullptr, WGPU_STRLEN}), "<null>");
    EXPECT_EQ(wgpu::toStringOrNull(WGPUStringView{"", 0}), "");
}

TEST(WgpuLayer, FailedAdapterRequestPrintsTheMessageAndGivesNull) {
    WGPUInstanceDescriptor desc{};
    wgpu::Owned<WGPUInstance> instance(wgpuCreateInstance(&desc));
    ASSERT_TRUE(instance);
    WGPURequestAdapterOptions options{};
    options.featureLevel = WGPUFeatureLevel_Core;
    options.powerPreference = WGPUPowerPreference_HighPerformance;
    options.backendType = WGPUBackendType_D3D12;  // not on Linux
    // Starts as a non-null dummy that is never dereferenced, so the nullptr check below proves
    // that the request's result was assigned.
    WGPUAdapter adapter = reinterpret_cast<WGPUAdapter>(1);
    const std::string out =
        captureStdout([&] { adapter = wgpu::Instance(instance).requestAdapter(options); });
    EXPECT_EQ(adapter, nullptr);
    // rfind with position 0 can match at the start of the text and nowhere else, which makes this
    // a prefix check. The wording after the prefix is left open.
    EXPECT_EQ(out.rfind("Could not get WebGPU adapter: ", 0), 0U) << out;
    EXPECT_EQ(out.back(), '\n');
}

// The engine is initialized inside the capture, so output from start-up counts as well as output
// from rendering the 20 by 3 frame.
TEST(WgpuLayer, StartAndRenderPrintNothingOnStandardOutput) {
    const std::string out = captureStdout([] {
        Engine::GetInstance().initialize();
        const gputest::TestUniforms uniforms{1.0F, 0.0F, {}};
        const auto pixels = gputest::renderTestFrame(20, 3, 0, uniforms);
        EXPECT_EQ(gputest::compareWithExpected(pixels, 20, 3, 0, uniforms), "");
    });
    // Compared with the text the test support expects at start, not with a literal empty string.
    EXPECT_EQ(out, gputest::kStartExtras.output);
}

TEST(WgpuLayer, MapCallbackRunsDuringAnEmptySubmission) {
    auto& engine = gputest::startedEngine();
    WGPUBufferDescriptor desc{};
    desc.label = wgpu::kEmptyString;
    desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    desc.size = 256;
    wgpu::Owned<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(engine.device, &desc));
    ASSERT_TRUE(buffer);

    int calls = 0;
    // Starts as an error, so Success below can only have come from the callback.
    WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Error;
    wgpu::Buffer(buffer).mapAsync(WGPUMapMode_Read, 0, 256, [&](WGPUMapAsyncStatus s, WGPUStringView) {
        status = s;
        ++calls;
    });
    const wgpu::Queue queue(engine.queue, engine.instance);
    // The mapping completes once the device is idle; only submissions drive the callback. The
    // deadline only guards against a hang (the sanitizer build is slow).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each pass submits zero command buffers. The loop ends on the first callback or at the
    // deadline, and in the second case `calls` is still 0 and the checks below fail.
    while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
        queue.submit(0, nullptr);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, WGPUMapAsyncStatus_Success);
    // The range covers all 256 bytes that were mapped. The pointer is valid only until the unmap
    // that follows, so it is compared and not kept.
    EXPECT_NE(wgpuBufferGetConstMappedRange(buffer, 0, 256), nullptr);
    wgpuBufferUnmap(buffer);
}

// A buffer whose usage combination is invalid: a validation error, never a null handle.
void provokeValidationError(WGPUDevice device) {
    WGPUBufferDescriptor desc{};
    desc.label = wgpu::kEmptyString;
    // WebGPU lets MapRead be combined with CopyDst and nothing else, so adding Uniform makes the
    // descriptor invalid.
    desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_Uniform;
    desc.size = 16;
    wgpu::Owned<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(device, &desc));
    const wgpu::Queue queue(Engine::GetInstance().queue, Engine::GetInstance().instance);
    // The empty submission gives a pending error callback the chance to run. The callers look at
    // their counters and the log right after this function returns, without waiting.
    queue.submit(0, nullptr);
}

TEST(WgpuLayer, UncapturedErrorsReachTheCurrentHolderOnly) {
    auto& engine = gputest::startedEngine();
    std::vector<WGPUErrorType> seen;
    // Assigning the new holder replaces the engine's own registration. The lambda refers to the
    // local `seen`, so this registration must not outlive the test body.
    engine.errorCallbackHolder =
        wgpu::Device(engine.device)
            .setUncapturedErrorCallback([&](WGPUErrorType type, WGPUStringView message) {
                seen.push_back(type);
                EXPECT_NE(wgpu::toStringOrNull(message), "<null>");
            });
    provokeValidationError(engine.device);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0], WGPUErrorType_Validation);
    EXPECT_EQ(gputest::countLogLines("[WGPU uncaptured]"), 0U);  // the engine's handler was replaced

    engine.errorCallbackHolder.reset();  // unregistered: further errors are dropped
    provokeValidationError(engine.device);
    // Still the one error from before the reset: the second invalid buffer added nothing here, and
    // the next check shows that it was not logged as critical either.
    EXPECT_EQ(seen.size(), 1U);
    EXPECT_EQ(gputest::countLevel("critical"), 0U);
}

TEST(WgpuLayer, EngineHandlerLogsUncapturedErrors) {
    auto& engine = gputest::startedEngine();
    provokeValidationError(engine.device);
    EXPECT_EQ(gputest::countLogLines("[critical] [thread "), 1U);
    // The same invalid buffer arrives as WGPUErrorType_Validation in the test above; the log
    // writes that type as the number 2.
    EXPECT_EQ(gputest::countLogLines("[WGPU uncaptured] type=2 message="), 1U) << gputest::logText();
}

}  // namespace
