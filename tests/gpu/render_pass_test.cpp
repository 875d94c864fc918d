// A full-screen pass through the pipeline builder on uploaded half-float textures, read back
// and compared pixel by pixel with what the test shader must produce.
#include <gtest/gtest.h>

#include <ostream>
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

// Draws source frames chosen by a salt and compares the read-back with an expectation rebuilt from
// the same size, salt and uniforms, so those arguments must agree between the two calls. Some
// tests leave the drawing to renderTestFrame; others use TestPass, where upload comes before
// execute and execute before the read-back. Log lines and queue submissions are checked along with
// the pixels. The log counts are absolute, so a test expects a log without lines from earlier
// tests: the 32x1 case wants no padding warning although padded cases are listed before it.
constexpr gputest::TestUniforms kUniforms{2.0F, 0.25F, {}};
constexpr const char* kPaddingWarning = "[Texture] Readback requires alignment padding: ";

// The engine is one shared instance, started here so that test bodies can fetch it without
// starting it themselves.
class RenderPass : public ::testing::Test {
protected:
    void SetUp() override { Engine::GetInstance().initialize(); }
};

struct WidthCase {
    int width;
    int height;
    bool padded;
    // GoogleTest finds this friend by argument-dependent lookup and prints a failing case as
    // "100x5" instead of raw bytes.
    friend void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one RenderPass already has.
class RenderPassWidths : public RenderPass, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(RenderPassWidths, ReadsBackExactlyWhatTheShaderWrites) {
    const auto c = GetParam();
    const auto pixels = gputest::renderTestFrame(c.width, c.height, 1, kUniforms);
    // An empty string means every compared pixel matched; otherwise the text shows up in the
    // failure message.
    EXPECT_EQ(gputest::compareWithExpected(pixels, c.width, c.height, 1, kUniforms), "");
    EXPECT_EQ(gputest::countLogLines(kPaddingWarning), c.padded ? 1U : 0U);
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

// Rows take 8 bytes per pixel and must be padded to a multiple of 256 for the copy. Widths 64 and
// 32 give 512 and 256 bytes and need nothing; 100, 1 and 2049 give 800, 8 and 16392 bytes and do.
// The test name holds the width alone, so a new case needs a width not yet listed, as GoogleTest
// requires unique names.
INSTANTIATE_TEST_SUITE_P(Widths, RenderPassWidths,
                         ::testing::Values(WidthCase{64, 8, false}, WidthCase{100, 5, true},
                                           WidthCase{1, 3, true}, WidthCase{2049, 2, true},
                                           WidthCase{32, 1, false}),
                         [](const auto& p) { return "w" + std::to_string(p.param.width); });

TEST_F(RenderPass, PaddingWarningNamesTheRowSizesOncePerProcess) {
    // The salt changes the picture but not the row size, so the pixels must be right each time
    // while the warning stays at one line.
    for (int salt = 0; salt < 3; ++salt) {
        const auto pixels = gputest::renderTestFrame(100, 4, salt, kUniforms);
        EXPECT_EQ(gputest::compareWithExpected(pixels, 100, 4, salt, kUniforms), "");
    }
    (void)gputest::renderTestFrame(1, 1, 0, kUniforms);  // another padded width: still no second line
    EXPECT_EQ(gputest::countLogLines(kPaddingWarning), 1U);
    // Warnings that starting the engine may log are added to the expected count, so the padding
    // line is the only other one allowed.
    EXPECT_EQ(gputest::countLogLines("[warn] [thread "), 1U + gputest::kStartExtras.warnLines);
    // 100 pixels of 8 bytes make 800; 800 mod 256 is 32, and the next multiple of 256 is 1024.
    EXPECT_EQ(gputest::countLogLines("[Texture] Readback requires alignment padding: 800 -> 1024 bytes/row "
                                     "(width=100, misalignment=32)"),
              1U)
        << gputest::logText();
}

// The test pass on textures of one size: source, uniforms, sampler, target and a builder with
// the three bound.
struct TestPass {
    // Members are initialized in this order, so the session must stay ahead of the resources it
    // creates. The builder comes last and is therefore destroyed before the resources bound to it.
    RenderSession session;
    qv::gpu::Texture input;
    qv::gpu::UniformBuffer<gputest::TestUniforms> uniforms;
    qv::gpu::Sampler sampler;
    qv::gpu::Texture output;
    qv::gpu::RenderPipelineBuilder builder;

    TestPass(Engine& engine, int width, int height)
        : session(engine, width, height),
          input(session.createTexture(width, height, WGPUTextureFormat_RGBA16Float)),
          uniforms(session.createUniformBuffer(&kUniforms)),
          sampler(session.createSampler(WGPUFilterMode_Nearest, WGPUAddressMode_ClampToEdge)),
          output(session.createTexture(width, height, WGPUTextureFormat_RGBA16Float)),
          builder(engine.createPipelineBuilder()) {
        // Binding numbers come from the order of the bind calls: texture 0, sampler 1, uniforms 2.
        // Reordering them would no longer fit the test shader.
        builder.shader(gputest::kTestShader)
            .entryPoints("vs_main", "fs_test")
            .bind(input)
            .bind(sampler)
            .bind(uniforms);
    }
    void upload(int salt) {
        const auto source = gputest::sourceFrame(input.width, input.height, salt);
        input.uploadInternal(source.data(), input.width, input.height, 1, sizeof(qv::dv::PixHalf));
    }
};

TEST_F(RenderPass, ExecuteCanRunAgainAndOverwritesTheClearedTarget) {
    TestPass pass(Engine::GetInstance(), 16, 4);
    pass.upload(5);
    // This first result is not read back; it only gives the second execution something to
    // overwrite.
    pass.builder.execute(pass.output);

    // New uniform values, same builder: everything is built anew and the target overwritten,
    // alpha included (the source holds alpha 0 where the cleared target holds 1).
    const gputest::TestUniforms other{0.5F, 1.0F, {}};
    // The builder still refers to the same uniform buffer, so new contents are enough and nothing
    // is bound again.
    pass.uniforms.update(other);
    pass.builder.execute(pass.output);
    std::vector<qv::dv::PixHalf> result(16 * 4);
    pass.output.readback(result.data());
    EXPECT_EQ(gputest::compareWithExpected(result, 16, 4, 5, other), "");
    EXPECT_EQ(pass.builder.shaderSource, gputest::kTestShader);
    // Executing neither uses up the bindings nor adds to them, which is what lets one builder run
    // twice.
    EXPECT_EQ(pass.builder.bindings.size(), 3U);
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

// A texture read back frame after frame keeps its staging buffer: every read-back still gives
// the pass just drawn, and submits nothing but its copy while it waits for the mapping.
TEST_F(RenderPass, RepeatedReadbacksGiveEachPassAndSubmitOnlyTheirCopy) {
    constexpr int kWidth = 300;  // 2400-byte rows, padded to 2560
    constexpr int kHeight = 200;
    TestPass pass(Engine::GetInstance(), kWidth, kHeight);
    std::vector<qv::dv::PixHalf> result(static_cast<std::size_t>(kWidth) * kHeight);
    // Each frame has its own salt, so pixels left in the staging buffer by the previous read-back
    // would fail the comparison.
    for (int salt = 0; salt < 3; ++salt) {
        pass.upload(salt);
        pass.builder.execute(pass.output);
        // Taken after the upload and the draw, so that their submissions stay out of the
        // difference.
        const auto before = wgpu::Queue::submissionCount();
        ASSERT_TRUE(pass.output.tryReadback(result.data()));
        EXPECT_EQ(wgpu::Queue::submissionCount() - before, 1U) << "frame " << salt;
        EXPECT_EQ(gputest::compareWithExpected(result, kWidth, kHeight, salt, kUniforms), "") << salt;
    }
    EXPECT_EQ(gputest::countLevel("critical"), 0U) << gputest::logText();
}

TEST_F(RenderPass, BuilderDefaultsAndBindingNumbersFollowTheCallOrder) {
    auto& engine = Engine::GetInstance();
    RenderSession session(engine, 4, 4);
    auto texture = session.createTexture(4, 4, WGPUTextureFormat_RGBA16Float);
    auto sampler = session.createSampler(WGPUFilterMode_Linear, WGPUAddressMode_MirrorRepeat);
    // With no initial value there is nothing to deduce the type from, so it is named explicitly.
    auto uniforms = session.createUniformBuffer<gputest::TestUniforms>(nullptr);

    auto builder = engine.createPipelineBuilder();
    EXPECT_EQ(builder.engine, &engine);
    EXPECT_EQ(builder.vertexEntry, "vs_main");
    EXPECT_EQ(builder.fragmentEntry, "fs_main");
    EXPECT_EQ(builder.nextBinding, 0);
    EXPECT_EQ(builder.blendMode, 0);
    EXPECT_EQ(builder.loadOp, WGPULoadOp_Clear);
    EXPECT_EQ(builder.vertexCount, 3U);
    EXPECT_EQ(builder.instanceCount, 1U);

    using Entry = qv::gpu::RenderPipelineBuilder::BindingEntry;
    // The order differs from TestPass on purpose of the check: numbers 0, 1 and 2 follow the
    // calls, not the kind of resource.
    builder.bind(uniforms).bind(texture).bind(sampler);
    ASSERT_EQ(builder.bindings.size(), 3U);
    EXPECT_EQ(builder.bindings[0].kind, Entry::kUniformBuffer);
    EXPECT_EQ(builder.bindings[0].binding, 0U);
    EXPECT_EQ(builder.bindings[0].buffer, uniforms.handle.get());
    EXPECT_EQ(builder.bindings[0].size, 48U);  // the value, not the 256-byte buffer
    // An entry fills in only what its kind needs; the texture of a buffer entry stays null, just
    // as the size of a texture entry stays 0.
    EXPECT_EQ(builder.bindings[0].texture, nullptr);
    EXPECT_EQ(builder.bindings[1].kind, Entry::kTexture);
    EXPECT_EQ(builder.bindings[1].binding, 1U);
    EXPECT_EQ(builder.bindings[1].texture, texture.handle.get());
    EXPECT_EQ(builder.bindings[1].size, 0U);
    EXPECT_EQ(builder.bindings[2].kind, Entry::kSampler);
    EXPECT_EQ(builder.bindings[2].binding, 2U);
    EXPECT_EQ(builder.bindings[2].sampler, sampler.handle.get());
    EXPECT_EQ(builder.nextBinding, 3);
}

}  // namespace
