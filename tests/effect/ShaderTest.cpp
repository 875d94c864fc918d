// The chromatic-aberration pass on the real device, compared with the CPU model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GpuTestSupport.h"
#include "ParamDefaults.h"
#include "PixelFormat.h"
#include "ShaderModel.h"

namespace effecttest {
namespace {

FringeluxUniforms params(unsigned samples, float strength, float overlap, float power, unsigned direction,
                         unsigned edgeMode) {
    FringeluxUniforms u{};
    u.samples = samples;
    u.strength = strength;
    u.overlap = overlap;
    u.power = power;
    u.direction = direction;
    u.border_type = edgeMode;
    return u;
}

// Renders `frame` in the float layout and returns what came back.
Frame renderFloat(const Frame& frame, const FringeluxUniforms& u) {
    HostImage input = HostImage::from(frame, PixelFormat::DV_F32_RGBA);
    HostImage output(PixelFormat::DV_F32_RGBA, frame.width, frame.height);
    EXPECT_EQ(renderImage(input, output, u), 0);
    EXPECT_TRUE(output.paddingIntact());
    return output.toFrame();
}

using ShaderTest = GpuTest;

TEST_F(ShaderTest, StrengthZeroReturnsTheInputInEveryFormat) {
    const Frame frame = smoothFrame(19, 13);
    for (int f = 0; f < 8; ++f) {
        const auto format = static_cast<PixelFormat>(f);
        HostImage input = HostImage::from(frame, format);
        HostImage output(format, frame.width, frame.height);
        FringeluxUniforms u = fringelux::params::defaultUniforms();
        u.strength = 0.0f;
        ASSERT_EQ(renderImage(input, output, u), 0) << pixelFormatName(format);
        EXPECT_EQ(output.bytes, input.bytes) << pixelFormatName(format);
    }
}

TEST_F(ShaderTest, CentrePixelIsNeverDisplaced) {
    const Frame frame = smoothFrame(33, 21);
    const Frame uploaded = asUploaded(frame, PixelFormat::DV_F32_RGBA);
    for (const unsigned edgeMode : {0u, 1u}) {
        const Frame out = renderFloat(frame, params(16, 5.0f, 1.0f, 1.0f, 0, edgeMode));
        const Rgba& centre = out.at(16, 10);
        const Rgba& expected = uploaded.at(16, 10);
        EXPECT_NEAR(centre.r, expected.r, 1e-3);
        EXPECT_NEAR(centre.g, expected.g, 1e-3);
        EXPECT_NEAR(centre.b, expected.b, 1e-3);
        EXPECT_NEAR(centre.a, expected.a, 1e-3);
        // Its neighbours do move.
        EXPECT_GT(largestDifference(out, uploaded).value, 0.05);
    }
}

TEST_F(ShaderTest, BothDirectionsWithoutSeparationKeepChannelsAligned) {
    // A grey frame: equal red, green and blue stay equal when all channels sample alike.
    Frame frame = smoothFrame(24, 16);
    for (auto& p : frame.pixels) {
        p.g = p.r;
        p.b = p.r;
    }
    const Frame out = renderFloat(frame, params(12, 2.0f, 0.0f, 2.0f, 0, 1));
    for (const auto& p : out.pixels) {
        ASSERT_EQ(p.r, p.g);
        ASSERT_EQ(p.g, p.b);
    }
    EXPECT_GT(largestDifference(out, asUploaded(frame, PixelFormat::DV_F32_RGBA)).value, 0.01)
        << "still blurred";
}

TEST_F(ShaderTest, TransparencyDarkensAndLowersAlphaAtTheEdges) {
    Frame white = smoothFrame(20, 20, true);
    for (auto& p : white.pixels) {
        p = {1.0, 1.0, 1.0, 1.0};
    }
    const Frame out = renderFloat(white, params(16, 4.0f, 1.0f, 1.0f, 0, 0));
    const Rgba& corner = out.at(0, 0);
    EXPECT_LT(corner.a, 0.9);
    EXPECT_LT(corner.r, 0.9) << "red is pushed outward and leaves the frame";
    EXPECT_NEAR(corner.b, 1.0, 1e-3) << "blue is pulled toward the centre and stays inside";
    const Rgba& inner = out.at(10, 10);
    EXPECT_NEAR(inner.a, 1.0, 1e-3);
    EXPECT_NEAR(inner.g, 1.0, 1e-3);
    // Mirror mode keeps the white frame white.
    const Frame mirrored = renderFloat(white, params(16, 4.0f, 1.0f, 1.0f, 0, 1));
    EXPECT_NEAR(mirrored.at(0, 0).a, 1.0, 1e-3);
    EXPECT_NEAR(mirrored.at(0, 0).r, 1.0, 1e-3);
}

TEST_F(ShaderTest, UnknownDirectionActsAsBothAndUnknownEdgeModeClamps) {
    const Frame frame = smoothFrame(21, 15);
    const Frame both = renderFloat(frame, params(8, 3.0f, 1.0f, 1.5f, 0, 2));
    const Frame direction3 = renderFloat(frame, params(8, 3.0f, 1.0f, 1.5f, 3, 2));
    EXPECT_EQ(largestDifference(both, direction3).value, 0.0);
    const Frame edge4 = renderFloat(frame, params(8, 3.0f, 1.0f, 1.5f, 0, 4));
    EXPECT_EQ(largestDifference(both, edge4).value, 0.0);
    const Frame transparent = renderFloat(frame, params(8, 3.0f, 1.0f, 1.5f, 0, 0));
    EXPECT_GT(largestDifference(both, transparent).value, 0.01) << "mode 4 is not Transparency";
}

TEST_F(ShaderTest, ZeroSamplesGiveTransparentBlack) {
    const Frame out = renderFloat(smoothFrame(8, 8), params(0, 0.4f, 1.0f, 4.0f, 1, 1));
    for (const auto& p : out.pixels) {
        ASSERT_EQ(p.r, 0.0);
        ASSERT_EQ(p.a, 0.0);
    }
}

// Whole frames against the model. The tolerance: the output is stored as half floats (relative
// error 2^-11 for values up to 1, so 2^-11 absolute), the bilinear weights of the sampler are
// quantised (to 2^-8 of a texel here), which moves a sample by at most 2^-8 of the largest step
// between neighbouring pixels, and single-precision coordinate arithmetic adds a little more;
// twice the sum keeps the test robust without hiding real faults (a wrong weight or a wrong
// texel is an error of the order of the neighbour step itself).
TEST_F(ShaderTest, WholeFramesMatchTheCpuModel) {
    struct Case {
        const char* what;
        FringeluxUniforms u;
    };
    const Case cases[] = {
        {"defaults (Inward, Mirror Repeat)", fringelux::params::defaultUniforms()},
        {"Both, Transparency", params(16, 1.2f, 1.0f, 2.0f, 0, 0)},
        {"Outward, Repeat", params(9, 2.5f, 0.5f, 1.0f, 2, 3)},
        {"Inward, Clamp to Edge", params(5, 0.8f, 0.3f, 3.0f, 1, 2)},
        {"one sample, Mirror Repeat", params(1, 3.0f, 1.0f, 1.0f, 0, 1)},
        {"strong Transparency", params(24, 5.0f, 1.0f, 1.0f, 2, 0)},
    };
    const Frame frame = smoothFrame(37, 23);
    const Frame uploaded = asUploaded(frame, PixelFormat::DV_F32_RGBA);
    const double tolerance =
        2.0 * (std::ldexp(1.0, -11) + std::ldexp(1.0, -8) * largestNeighbourStep(uploaded));
    for (const auto& c : cases) {
        const Frame gpu = renderFloat(frame, c.u);
        const Frame model = modelChromatic(uploaded, c.u);
        const Difference d = largestDifference(gpu, model);
        EXPECT_LE(d.value, tolerance) << c.what << " at " << d.x << "," << d.y;
        // The parameters really move the pixels: the model differs from the input by far more.
        EXPECT_GT(largestDifference(model, uploaded).value, 20 * tolerance) << c.what;
    }
}

}  // namespace
}  // namespace effecttest
