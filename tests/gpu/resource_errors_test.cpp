// Failure paths of the per-frame resources and the pipeline builder.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine.h"
#include "gpu_test_support.h"
#include "render_session.h"
#include "webgpu/wgpu.h"

namespace {

using qv::gpu::Engine;
using qv::gpu::RenderSession;

template <typename Exception, typename Fn>
std::string messageOf(Fn&& fn) {
    try {
        fn();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no exception>";
}

TEST(RenderSessionErrors, SessionOnAnUninitializedEngineThrows) {
    auto& engine = Engine::GetInstance();
    ASSERT_FALSE(engine.initialized);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { RenderSession session(engine, 8, 8); }),
              "Engine must be initialized before creating session");
    EXPECT_EQ(engine.device, nullptr);
}

TEST(RenderSessionErrors, NonPositiveTextureSizesThrowBeforeTheDeviceIsUsed) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    RenderSession session(engine, 8, 8);
    const int sizes[][2] = {{0, 8}, {8, 0}, {0, 0}, {-1, 8}, {8, -5}, {-2147483647 - 1, 1}};
    for (const auto& size : sizes) {
        EXPECT_EQ(messageOf<std::invalid_argument>(
                      [&] { (void)session.createTexture(size[0], size[1], WGPUTextureFormat_RGBA16Float); }),
                  "Texture dimensions must be positive")
            << size[0] << "x" << size[1];
    }
    // Nothing reached the device: no validation error was reported.
    auto probe = session.createTexture(1, 1, WGPUTextureFormat_RGBA16Float);
    std::vector<qv::dv::PixHalf> pixel(1);
    probe.readback(pixel.data());
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

TEST(RenderSessionErrors, ReadbackIntoNullLogsOnceAndSubmitsNothing) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    RenderSession session(engine, 4, 4);
    auto texture = session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
    const auto before = wgpu::Queue::submissionCount();
    texture.readback(nullptr);
    EXPECT_EQ(wgpu::Queue::submissionCount(), before);
    EXPECT_EQ(gputest::countLevel("critical"), 1U);
    EXPECT_EQ(gputest::countLogLines("[critical] [thread "), 1U);
    EXPECT_EQ(gputest::countLogLines("[Texture] Readback failed: invalid handle or data"), 1U);
}

TEST(RenderSessionErrors, EmptyResourcesLogInsteadOfTouchingTheDevice) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    qv::gpu::Texture empty;
    std::vector<qv::dv::PixHalf> pixels(4);
    empty.readback(pixels.data());
    empty.uploadInternal(pixels.data(), 2, 2, 1, sizeof(qv::dv::PixHalf));
    qv::gpu::UniformBuffer<gputest::TestUniforms> noBuffer;
    noBuffer.update(gputest::TestUniforms{});

    RenderSession session(engine, 2, 2);
    auto texture = session.createTexture(2, 2, WGPUTextureFormat_RGBA16Float);
    texture.uploadInternal<qv::dv::PixHalf>(nullptr, 2, 2, 1, sizeof(qv::dv::PixHalf));

    EXPECT_EQ(gputest::countLogLines("[Texture] Readback failed: invalid handle or data"), 1U);
    EXPECT_EQ(gputest::countLogLines("[Texture] Upload failed: invalid handle or data"), 2U);
    EXPECT_EQ(gputest::countLogLines("[UniformBuffer] Update failed: invalid handle"), 1U);
    EXPECT_EQ(gputest::countLevel("critical"), 4U) << gputest::logText();
}

TEST(RenderSessionErrors, ResourcesMoveTheirHandleAndReleaseItOnce) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    RenderSession session(engine, 2, 2);
    auto texture = session.createTexture(2, 2, WGPUTextureFormat_RGBA16Float);
    const WGPUTexture handle = texture.handle;
    qv::gpu::Texture moved = std::move(texture);
    EXPECT_EQ(moved.handle.get(), handle);
    EXPECT_EQ(texture.handle.get(),
              nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.width, 2);
    EXPECT_EQ(moved.device, &engine.device);
    EXPECT_EQ(moved.queue, &engine.queue);
    EXPECT_EQ(moved.format, WGPUTextureFormat_RGBA16Float);

    auto sampler = session.createSampler(WGPUFilterMode_Nearest, WGPUAddressMode_Repeat);
    qv::gpu::Sampler otherSampler;
    otherSampler = std::move(sampler);
    EXPECT_NE(otherSampler.handle.get(), nullptr);
    EXPECT_EQ(sampler.handle.get(), nullptr);  // NOLINT(bugprone-use-after-move)

    auto buffer = session.createUniformBuffer<gputest::TestUniforms>(nullptr);
    auto otherBuffer = std::move(buffer);
    EXPECT_NE(otherBuffer.handle.get(), nullptr);
    EXPECT_EQ(buffer.handle.get(), nullptr);  // NOLINT(bugprone-use-after-move)
    // Leak checking in the sanitizer build confirms each handle is released exactly once.
}

TEST(PipelineBuilderErrors, ExecuteWithoutAShaderThrowsBeforeCreatingAnything) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    RenderSession session(engine, 4, 4);
    auto target = session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
    auto builder = engine.createPipelineBuilder();
    const auto before = wgpu::Queue::submissionCount();
    EXPECT_EQ(messageOf<std::runtime_error>([&] { builder.execute(target); }),
              "Shader not set - call shader() before execute()");
    EXPECT_EQ(wgpu::Queue::submissionCount(), before);
    EXPECT_EQ(gputest::countLevel("critical"), 0U);
}

TEST(PipelineBuilderErrors, WgslThatDoesNotCompileReachesTheUncapturedErrorHandler) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    RenderSession session(engine, 4, 4);
    auto target = session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
    auto builder = engine.createPipelineBuilder();
    builder.shader("this is not WGSL at all;").entryPoints("vs_main", "fs_main");
    EXPECT_NO_THROW(builder.execute(target));

    std::vector<qv::dv::PixHalf> pixels(16);
    target.readback(pixels.data());  // a further submission: every pending error is delivered by now
    EXPECT_GE(gputest::countLogLines("[critical] [thread "), 1U);
    EXPECT_GE(gputest::countLogLines("[WGPU uncaptured] type=2 message="), 1U) << gputest::logText();
    EXPECT_EQ(gputest::countLogLines("[WGPU uncaptured] type=2 message=<null>"), 0U);
    EXPECT_TRUE(engine.initialized);
}

TEST(PipelineBuilderErrors, MismatchedBindingsAreReportedNotThrown) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    RenderSession session(engine, 4, 4);
    auto input = session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
    auto target = session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
    auto builder = engine.createPipelineBuilder();
    // The shader wants a texture, a sampler and a buffer; only the texture is bound.
    builder.shader(gputest::kTestShader).entryPoints("vs_main", "fs_test").bind(input);
    EXPECT_NO_THROW(builder.execute(target));
    std::vector<qv::dv::PixHalf> pixels(16);
    target.readback(pixels.data());
    EXPECT_GE(gputest::countLogLines("[WGPU uncaptured] type=2 message="), 1U) << gputest::logText();
}

// A texture of another dimension is bound with a view and layout of the same dimension.
TEST(PipelineBuilderErrors, OneDimensionalTextureGetsAOneDimensionalBinding) {
    auto& engine = Engine::GetInstance();
    engine.initialize();
    RenderSession session(engine, 4, 1);

    WGPUTextureDescriptor desc{};
    desc.label = wgpu::kEmptyString;
    desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
    desc.dimension = WGPUTextureDimension_1D;
    desc.size = WGPUExtent3D{4, 1, 1};
    desc.format = WGPUTextureFormat_RGBA16Float;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    qv::gpu::Texture line(&engine.device, &engine.queue, &engine.instance,
                          wgpuDeviceCreateTexture(engine.device, &desc), 4, 1, WGPUTextureFormat_RGBA16Float);
    const std::vector<qv::dv::PixHalf> texels(
        4, qv::dv::PixHalf{gputest::toHalf(0.5F), gputest::toHalf(0.25F), gputest::toHalf(1.0F),
                           gputest::toHalf(0.75F)});
    line.uploadInternal(texels.data(), 4, 1, 1, sizeof(qv::dv::PixHalf));
    auto target = session.createTexture(4, 1, WGPUTextureFormat_RGBA16Float);

    auto builder = engine.createPipelineBuilder();
    builder
        .shader(R"(
@group(0) @binding(0) var line: texture_1d<f32>;
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    return vec4<f32>(f32((i << 1u) & 2u) * 2.0 - 1.0, f32(i & 2u) * 2.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
    return textureLoad(line, i32(p.x), 0);
})")
        .bind(line);
    builder.execute(target);
    std::vector<qv::dv::PixHalf> result(4);
    target.readback(result.data());
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
    for (const auto& px : result) {
        EXPECT_EQ(px.red, gputest::toHalf(0.5F));
        EXPECT_EQ(px.alpha, gputest::toHalf(0.75F));
    }
}

}  // namespace
