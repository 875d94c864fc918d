// Failure paths of the per-frame resources and the pipeline builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine.h"
#include "gpu_test_support.h"
#include "render_session.h"
#include "webgpu/wgpu.h"

// Not used by the engine, so not in its declarations: only this test asks for buffer sizes.
extern "C" uint64_t wgpuBufferGetSize(WGPUBuffer buffer);
extern "C" WGPUBufferUsage wgpuBufferGetUsage(WGPUBuffer buffer);

namespace {

using gputest::deviceLostLevels;
using qv::gpu::Engine;
using qv::gpu::RenderSession;

// Runs fn and returns the text of the exception it throws, so type and message are checked in one
// comparison. An exception of another type passes through and fails the test; no exception gives a
// marker text that matches no expected message.
template <typename Exception, typename Fn>
std::string messageOf(Fn&& fn) {
    try {
        fn();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// A started engine, a 4x4 session on it and one 4x4 texture to render into or read back.
struct SmallFrame {
    // Members are initialised in the order they are declared, and each needs the one above: the
    // session needs a started engine and the texture needs the session. Destruction runs the other
    // way, so the texture goes before its session.
    Engine& engine = gputest::startedEngine();
    RenderSession session{engine, 4, 4};
    qv::gpu::Texture target = session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
};

TEST(RenderSessionErrors, SessionOnAnUninitializedEngineThrows) {
    auto& engine = Engine::GetInstance();
    // The error path exists only before the first start in this process, so a running engine stops
    // the test here.
    ASSERT_FALSE(engine.initialized);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { RenderSession session(engine, 8, 8); }),
              "Engine must be initialized before creating session");
    // The failed session must not have started the engine on its own.
    EXPECT_EQ(engine.device, nullptr);
}

TEST(RenderSessionErrors, NonPositiveTextureSizesThrowBeforeTheDeviceIsUsed) {
    auto& engine = gputest::startedEngine();
    RenderSession session(engine, 8, 8);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int:
    // negating it would give a wider type and a narrowing error in the braces.
    const int sizes[][2] = {{0, 8}, {8, 0}, {0, 0}, {-1, 8}, {8, -5}, {-2147483647 - 1, 1}};
    for (const auto& size : sizes) {
        EXPECT_EQ(messageOf<std::invalid_argument>(
                      [&] { (void)session.createTexture(size[0], size[1], WGPUTextureFormat_RGBA16Float); }),
                  "Texture dimensions must be positive")
            << size[0] << "x" << size[1];
    }
    // Nothing reached the device: no validation error was reported.
    auto probe = session.createTexture(1, 1, WGPUTextureFormat_RGBA16Float);
    // The readback of a valid texture gives errors still pending on the device a chance to arrive
    // before the log is counted.
    std::vector<qv::dv::PixHalf> pixel(1);
    probe.readback(pixel.data());
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

TEST(RenderSessionErrors, ReadbackIntoNullLogsOnceAndSubmitsNothing) {
    SmallFrame frame;
    // The counter covers the whole process, so only the difference across the call means
    // something.
    const auto before = wgpu::Queue::submissionCount();
    frame.target.readback(nullptr);
    EXPECT_EQ(wgpu::Queue::submissionCount(), before);
    EXPECT_EQ(gputest::countLevel("critical"), 1U);
    EXPECT_EQ(gputest::countLogLines("[critical] [thread "), 1U);
    EXPECT_EQ(gputest::countLogLines("[Texture] Readback failed: invalid handle or data"), 1U);
}

// A lost device fails the mapping: the read-back's wait ends with the map failure line and
// leaves the output untouched, whether the device was lost before the read-back began or while
// it waited (the copy of a large texture takes SwiftShader long enough for the loss to come
// first).
TEST(RenderSessionErrors, ReadbackOnALostDeviceEndsWithTheMapFailure) {
    SmallFrame frame;
    wgpuDeviceDestroy(frame.engine.device);
    std::vector<qv::dv::PixHalf> pixels(16, qv::dv::PixHalf{1, 2, 3, 4});
    EXPECT_FALSE(frame.target.tryReadback(pixels.data()));
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](const qv::dv::PixHalf& p) {
        return p.red == 1 && p.green == 2 && p.blue == 3 && p.alpha == 4;
    }));
    EXPECT_EQ(gputest::countLogLines("[critical] [thread "), 2U) << gputest::logText();  // and the loss
    EXPECT_EQ(gputest::countLogLines("[Texture] Failed to map staging buffer (status: "), 1U)
        << gputest::logText();
}

TEST(RenderSessionErrors, DeviceLostWhileTheReadbackWaitsEndsTheWait) {
    auto& engine = gputest::startedEngine();
    constexpr int kSide = 2048;
    RenderSession session(engine, kSide, kSide);
    auto texture = session.createTexture(kSide, kSide, WGPUTextureFormat_RGBA16Float);
    std::vector<qv::dv::PixHalf> pixels(static_cast<std::size_t>(kSide) * kSide);
    const auto before = wgpu::Queue::submissionCount();
    // Destroys the device as soon as the read-back has counted its copy's submission.
    std::thread loser([&] {
        while (wgpu::Queue::submissionCount() == before) {
            std::this_thread::yield();
        }
        wgpuDeviceDestroy(engine.device);
    });
    const bool readBack = texture.tryReadback(pixels.data());
    loser.join();
    EXPECT_FALSE(readBack);
    EXPECT_EQ(gputest::countLogLines("[Texture] Failed to map staging buffer (status: "), 1U)
        << gputest::logText();
    EXPECT_EQ(deviceLostLevels(gputest::logText()), (std::vector<std::string>{"critical"}));
}

TEST(RenderSessionErrors, EmptyResourcesLogInsteadOfTouchingTheDevice) {
    auto& engine = gputest::startedEngine();
    // Default-made, with no handle behind it; the calls on it must log and return rather than
    // throw or crash.
    qv::gpu::Texture empty;
    std::vector<qv::dv::PixHalf> pixels(4);
    empty.readback(pixels.data());
    empty.uploadInternal(pixels.data(), 2, 2, 1, sizeof(qv::dv::PixHalf));
    qv::gpu::UniformBuffer<gputest::TestUniforms> noBuffer;
    noBuffer.update(gputest::TestUniforms{});

    RenderSession session(engine, 2, 2);
    auto texture = session.createTexture(2, 2, WGPUTextureFormat_RGBA16Float);
    // The pixel type is named because it cannot be deduced from nullptr. Here the texture is valid
    // and the data is missing, the reverse of the upload above.
    texture.uploadInternal<qv::dv::PixHalf>(nullptr, 2, 2, 1, sizeof(qv::dv::PixHalf));
    // Sizes that would wrap to huge byte counts are refused like missing data.
    texture.uploadInternal(pixels.data(), -2, 2, 1, sizeof(qv::dv::PixHalf));
    // A depth of zero is refused as well, though width, height and data are all usable.
    texture.uploadInternal(pixels.data(), 2, 2, 0, sizeof(qv::dv::PixHalf));

    EXPECT_EQ(gputest::countLogLines("[Texture] Readback failed: invalid handle or data"), 1U);
    // Four refused uploads: the texture without a handle, the null data, the width of -2 and the
    // depth of 0.
    EXPECT_EQ(gputest::countLogLines("[Texture] Upload failed: invalid handle or data"), 4U);
    EXPECT_EQ(gputest::countLogLines("[UniformBuffer] Update failed: invalid handle"), 1U);
    // The total of the three counts above, 1 + 4 + 1, so a refused call may not add a validation
    // error from the device.
    EXPECT_EQ(gputest::countLevel("critical"), 6U) << gputest::logText();
}

// Each resource owns its handle alone: it can be moved, never copied.
static_assert(!std::is_copy_constructible_v<qv::gpu::Texture> &&
              !std::is_copy_assignable_v<qv::gpu::Texture>);
static_assert(!std::is_copy_constructible_v<qv::gpu::Sampler> &&
              !std::is_copy_assignable_v<qv::gpu::Sampler>);
static_assert(!std::is_copy_constructible_v<qv::gpu::UniformBuffer<float>>);
// Moves that cannot throw let a std::vector move its elements when it grows; these types could not
// be copied instead.
static_assert(std::is_nothrow_move_constructible_v<qv::gpu::Texture>);
static_assert(std::is_nothrow_move_assignable_v<qv::gpu::Sampler>);
static_assert(std::is_nothrow_move_constructible_v<qv::gpu::UniformBuffer<float>>);

TEST(RenderSessionErrors, ResourcesMoveTheirHandleAndReleaseItOnce) {
    auto& engine = gputest::startedEngine();
    RenderSession session(engine, 2, 2);
    auto texture = session.createTexture(2, 2, WGPUTextureFormat_RGBA16Float);
    // A plain copy of the handle value that owns nothing, taken so the moved-to object can be
    // compared with it.
    const WGPUTexture handle = texture.handle;
    qv::gpu::Texture moved = std::move(texture);
    EXPECT_EQ(moved.handle.get(), handle);
    EXPECT_EQ(texture.handle.get(),
              nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.width, 2);
    // The texture points at the engine's own device and queue members rather than holding copies,
    // so the engine object must outlive its resources.
    EXPECT_EQ(moved.device, &engine.device);
    EXPECT_EQ(moved.queue, &engine.queue);
    EXPECT_EQ(moved.format, WGPUTextureFormat_RGBA16Float);

    auto sampler = session.createSampler(WGPUFilterMode_Nearest, WGPUAddressMode_Repeat);
    qv::gpu::Sampler otherSampler;
    // Assignment onto an empty sampler, a separate path from the move constructor used for the
    // texture and the buffer.
    otherSampler = std::move(sampler);
    EXPECT_NE(otherSampler.handle.get(), nullptr);
    EXPECT_EQ(sampler.handle.get(), nullptr);  // NOLINT(bugprone-use-after-move)

    auto buffer = session.createUniformBuffer<gputest::TestUniforms>(nullptr);
    auto otherBuffer = std::move(buffer);
    EXPECT_NE(otherBuffer.handle.get(), nullptr);
    EXPECT_EQ(buffer.handle.get(), nullptr);  // NOLINT(bugprone-use-after-move)
    // Leak checking in the sanitizer build confirms each handle is released exactly once.
}

// The two types take 48 and 4 bytes, yet both buffers must have the same size. The size that gets
// bound is a separate value: the binding entry records the 48 bytes.
TEST(RenderSessionErrors, UniformBufferIs256BytesWhateverItHolds) {
    auto& engine = gputest::startedEngine();
    RenderSession session(engine, 2, 2);
    const gputest::TestUniforms value{3.0F, 4.0F, {}};
    auto small = session.createUniformBuffer(&value);
    auto tiny = session.createUniformBuffer<float>(nullptr);
    EXPECT_EQ(wgpuBufferGetSize(small.handle), 256U);
    EXPECT_EQ(wgpuBufferGetSize(tiny.handle), 256U);
    // CopyDst is needed beside Uniform because the values are written into the buffer through the
    // queue.
    EXPECT_EQ(wgpuBufferGetUsage(small.handle), WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    EXPECT_EQ(small.device, &engine.device);
    EXPECT_EQ(small.queue, &engine.queue);
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

TEST(PipelineBuilderErrors, ExecuteWithoutAShaderThrowsBeforeCreatingAnything) {
    SmallFrame frame;
    auto builder = frame.engine.createPipelineBuilder();
    // Taken after the session, the texture and the builder exist, so work they may have submitted
    // does not count against execute().
    const auto before = wgpu::Queue::submissionCount();
    EXPECT_EQ(messageOf<std::runtime_error>([&] { builder.execute(frame.target); }),
              "Shader not set - call shader() before execute()");
    EXPECT_EQ(wgpu::Queue::submissionCount(), before);
    EXPECT_EQ(gputest::countLevel("critical"), 0U);
}

TEST(PipelineBuilderErrors, WgslThatDoesNotCompileReachesTheUncapturedErrorHandler) {
    SmallFrame frame;
    auto builder = frame.engine.createPipelineBuilder();
    builder.shader("this is not WGSL at all;").entryPoints("vs_main", "fs_main");
    // Shader errors do not come back as exceptions: execute() returns normally and the device's
    // error callback writes them to the log.
    EXPECT_NO_THROW(builder.execute(frame.target));

    std::vector<qv::dv::PixHalf> pixels(16);
    frame.target.readback(pixels.data());  // a further submission: every pending error is delivered by now
    EXPECT_GE(gputest::countLogLines("[critical] [thread "), 1U);
    // At least one and not exactly one, because the objects built from the broken shader can cause
    // further errors of their own.
    EXPECT_GE(gputest::countLogLines("[WGPU uncaptured] type=2 message="), 1U) << gputest::logText();
    // The compiler's text must reach the log; a missing message would show up as the placeholder.
    EXPECT_EQ(gputest::countLogLines("[WGPU uncaptured] type=2 message=<null>"), 0U);
    // A bad shader is not a lost device: the engine stays usable for later frames.
    EXPECT_TRUE(frame.engine.initialized);
}

// The compiled pipelines are kept across executions, but not one whose build reported errors:
// a shader that does not compile is compiled, and reported, on every execution.
TEST(PipelineBuilderErrors, AShaderThatDoesNotCompileIsReportedOnEveryExecution) {
    SmallFrame frame;
    std::vector<qv::dv::PixHalf> pixels(16);
    std::size_t reported = 0;
    for (int execution = 1; execution <= 3; ++execution) {
        // A new builder each time, so nothing kept inside a builder can explain a repeated or a
        // missing report; whatever survives between rounds lives outside it.
        auto builder = frame.engine.createPipelineBuilder();
        builder.shader("this is not WGSL either;").entryPoints("vs_main", "fs_main");
        EXPECT_NO_THROW(builder.execute(frame.target));
        frame.target.readback(pixels.data());
        // The compiler's own error, not only the invalid objects that follow from it.
        const std::size_t now =
            gputest::countLogLines("[WGPU uncaptured] type=2 message=Error while parsing WGSL");
        // Exactly one more than in the round before. A broken pipeline that had been kept would
        // leave the count unchanged from the second round on.
        EXPECT_EQ(now, reported + 1) << "execution " << execution << "\n" << gputest::logText();
        reported = now;
    }
}

TEST(PipelineBuilderErrors, MismatchedBindingsAreReportedNotThrown) {
    SmallFrame frame;
    auto input = frame.session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
    auto builder = frame.engine.createPipelineBuilder();
    // The shader wants a texture, a sampler and a buffer; only the texture is bound.
    builder.shader(gputest::kTestShader).entryPoints("vs_main", "fs_test").bind(input);
    // As with a shader that does not compile, the mistake shows up in the log and not as an
    // exception.
    EXPECT_NO_THROW(builder.execute(frame.target));
    std::vector<qv::dv::PixHalf> pixels(16);
    // Reading back submits further work, so the error from the pass has been delivered when the
    // log is searched.
    frame.target.readback(pixels.data());
    EXPECT_GE(gputest::countLogLines("[WGPU uncaptured] type=2 message="), 1U) << gputest::logText();
}

// A texture of another dimension is bound with a view and layout of the same dimension.
struct DimensionCase {
    // The texture's dimension and depth come with the WGSL type that declares it and the load
    // expression that reads it. The two texts must fit the dimension, or the shader does not
    // compile.
    WGPUTextureDimension dimension;
    int depth;
    const char* textureType;
    const char* load;
};

TEST(PipelineBuilderBindings, OneAndThreeDimensionalTexturesGetBindingsOfTheirDimension) {
    auto& engine = gputest::startedEngine();
    // A 1D texture is addressed by x alone. The 3D one has two slices and the shader reads z = 1,
    // so a binding that reached just the first slice would return wrong values.
    const DimensionCase cases[] = {
        {WGPUTextureDimension_1D, 1, "texture_1d<f32>", "textureLoad(src, i32(p.x), 0)"},
        {WGPUTextureDimension_3D, 2, "texture_3d<f32>", "textureLoad(src, vec3<i32>(i32(p.x), 0, 1), 0)"},
    };
    for (const auto& c : cases) {
        // The height is 1 because WebGPU allows no other height for a 1D texture.
        RenderSession session(engine, 4, 1);
        WGPUTextureDescriptor desc{};
        desc.label = wgpu::kEmptyString;
        desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
        desc.dimension = c.dimension;
        desc.size = WGPUExtent3D{4, 1, static_cast<uint32_t>(c.depth)};
        desc.format = WGPUTextureFormat_RGBA16Float;
        desc.mipLevelCount = 1;
        desc.sampleCount = 1;
        // Built by hand because createTexture() takes no dimension or depth. The wrapper takes
        // over the new handle and releases it at the end of the loop round.
        qv::gpu::Texture source(&engine.device, &engine.queue, &engine.instance,
                                wgpuDeviceCreateTexture(engine.device, &desc), 4, 1,
                                WGPUTextureFormat_RGBA16Float);
        // The slice the shader reads (the last one) holds distinct values per texel.
        std::vector<qv::dv::PixHalf> texels(static_cast<size_t>(4 * c.depth));
        // Texel i holds (i + 1)/8, exact in half precision and never zero. With depth 2 the first
        // slice holds 0.125 to 0.5 and the second 0.625 to 1.0, so the slices cannot be mistaken
        // for each other.
        for (size_t i = 0; i < texels.size(); ++i) {
            const auto v = gputest::toHalf(static_cast<float>(i + 1) / 8.0F);
            texels[i] = qv::dv::PixHalf{v, v, v, gputest::toHalf(1.0F)};
        }
        source.uploadInternal(texels.data(), 4, 1, c.depth, sizeof(qv::dv::PixHalf));
        auto target = session.createTexture(4, 1, WGPUTextureFormat_RGBA16Float);

        auto builder = engine.createPipelineBuilder();
        // The entry points are not set, so the shader has to use the builder's default names,
        // vs_main and fs_main. The single bind() gives the texture number 0.
        builder
            .shader(std::string("@group(0) @binding(0) var src: ") + c.textureType + R"(;
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    return vec4<f32>(f32((i << 1u) & 2u) * 2.0 - 1.0, f32(i & 2u) * 2.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
    return )" + c.load +
                    R"(;
})")
            .bind(source);
        builder.execute(target);
        std::vector<qv::dv::PixHalf> result(4);
        target.readback(result.data());
        // Index of the last slice's first texel: 4 * 0 = 0 for the 1D case and 4 * 1 = 4 for the
        // 3D one, where x = 0 must read texel 4, or 0.625.
        const size_t slice = static_cast<size_t>(4 * (c.depth - 1));
        for (size_t x = 0; x < 4; ++x) {
            // Red is enough, since red, green and blue of a texel were filled with the same value.
            EXPECT_EQ(result[x].red, texels[slice + x].red) << c.textureType << " x=" << x;
        }
    }
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

}  // namespace
