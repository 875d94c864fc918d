/*
 * Drives the module through set-up and set-down, renders a synthetic frame through host layers and
 * compares the result with a CPU model of the same pass. expectModelFrame ties the pieces
 * together: fill writes the frame into the input layer, UserParams feeds both the render job and
 * the model's uniforms, uploadedAs gives the model its input and modelTolerance the bound. The
 * host passed in has to be through global and parameter set-up already, which
 * FrameFixture::setUpEffect does.
 */
#include "FrameTestSupport.h"

#include <cmath>
#include <cstring>

#include "GpuTestSupport.h"

namespace aetest {

void UserParams::applyTo(aehost::RenderJob& job) const {
    job.params[kSamples] = samples;
    job.params[kStrength] = strength;
    job.params[kSeparation] = separation;
    job.params[kPower] = power;
    job.params[kDirection] = direction;
    job.params[kEdgeMode] = edgeMode;
}

// Neither side may be zero, since pix_size holds their reciprocals.
FringeluxUniforms UserParams::uniforms(int width, int height) const {
    FringeluxUniforms u{};
    u.resolution = {static_cast<float>(width), static_cast<float>(height)};
    u.pix_size = {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    u.samples = static_cast<std::uint32_t>(samples);
    // Fixed sliders travel as 16.16 and are divided by the table's divisor 100.
    u.strength = static_cast<float>(std::lround(strength * 65536.0)) * (1.0f / 65536.0f) / 100.0f;
    // The default separation of 100.0 travels as 6553600, comes back as 100.0 and ends as 1.0; the
    // default strength of 40.0 ends as 0.4.
    u.overlap = static_cast<float>(std::lround(separation * 65536.0)) * (1.0f / 65536.0f) / 100.0f;
    u.power = static_cast<float>(power);
    // Popup choices count from 1 and the uniforms from 0, so the default 2 becomes 1; a choice of
    // 0 would wrap to 4294967295.
    u.direction = static_cast<std::uint32_t>(direction - 1);
    u.border_type = static_cast<std::uint32_t>(edgeMode - 1);
    return u;
}

void FrameFixture::setUpEffect(aehost::App app) {
    start(app);
    ASSERT_EQ(host().registerPlugin(), A_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    // A failed ASSERT above leaves only this function, so the flag stays false and TearDown sends
    // no set-down.
    setUp_ = true;
}

void FrameFixture::TearDown() {
    if (setUp_ && host_ && host().inData().global_data != nullptr) {
        host().command(PF_Cmd_GLOBAL_SETDOWN);
    }
}

void fill(aehost::HostLayer& layer, const effecttest::Frame& frame) {
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const effecttest::Rgba& p = frame.at(x, y);
            layer.setRgba(x, y,
                          {static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b),
                           static_cast<float>(p.a)});
        }
    }
}

effecttest::Frame toFrame(const aehost::HostLayer& layer) {
    effecttest::Frame frame{
        layer.width(), layer.height(),
        std::vector<effecttest::Rgba>(static_cast<std::size_t>(layer.width() * layer.height()))};
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            const auto v = layer.rgba(x, y);
            frame.at(x, y) = {v[0], v[1], v[2], v[3]};
        }
    }
    return frame;
}

effecttest::Frame uploadedAs(const effecttest::Frame& frame, PF_PixelFormat format) {
    // The layer's own values (already quantised to the format), as the core uploads them.
    aehost::HostLayer layer(format, frame.width, frame.height);
    fill(layer, frame);
    // A format that is neither ARGB64 nor ARGB128 counts as 8-bit here but gets no output step in
    // modelTolerance, so a new format needs a branch in both.
    const PixelFormat core = format == PF_PixelFormat_ARGB64    ? PixelFormat::AE_U16_ARGB
                             : format == PF_PixelFormat_ARGB128 ? PixelFormat::AE_F32_ARGB
                                                                : PixelFormat::AE_U8_ARGB;
    return effecttest::asUploaded(toFrame(layer), core);
}

// With a largest neighbour step of 0.1 the pass is allowed 2 * (0.000488 + 0.000391) = 0.00176,
// and an ARGB32 output raises that to about 0.0057.
double modelTolerance(const effecttest::Frame& uploaded, PF_PixelFormat format) {
    // The pass itself (half precision, filtering) as the effect tests bound it, plus the output's
    // own quantisation.
    const double pass =
        2.0 * (std::ldexp(1.0, -11) + std::ldexp(1.0, -8) * effecttest::largestNeighbourStep(uploaded));
    const double output = format == PF_PixelFormat_ARGB32   ? 1.0 / 255.0
                          : format == PF_PixelFormat_ARGB64 ? 1.0 / 32768.0
                                                            : 0.0;
    return pass + output;
}

void expectModelFrame(aehost::Host& host, PF_PixelFormat format, const UserParams& params, bool plainRender,
                      int padding, bool bottomUp) {
    const effecttest::Frame frame = effecttest::smoothFrame(29, 17);
    aehost::HostLayer input(format, frame.width, frame.height, padding, bottomUp);
    aehost::HostLayer output(format, frame.width, frame.height, padding, bottomUp);
    fill(input, frame);
    aehost::RenderJob job(input, output);
    params.applyTo(job);
    if (plainRender) {
        ASSERT_EQ(aehost::runRender(host, job), PF_Err_NONE);
    } else {
        const aehost::SmartResult result = aehost::runSmartRender(host, job);
        ASSERT_EQ(result.preRender, PF_Err_NONE);
        ASSERT_EQ(result.render, PF_Err_NONE);
    }
    const effecttest::Frame uploaded = uploadedAs(frame, format);
    // The model starts from the quantised input, so rounding on the way in does not count as an
    // error of the pass.
    const effecttest::Frame model =
        effecttest::modelChromatic(uploaded, params.uniforms(frame.width, frame.height));
    const double tolerance = modelTolerance(uploaded, format);
    const effecttest::Difference d = effecttest::largestDifference(toFrame(output), model);
    EXPECT_LE(d.value, tolerance) << "at " << d.x << "," << d.y;
    // Keeps the comparison from passing on a mere copy of the input: the model itself must differ
    // from the input by more than ten tolerances.
    EXPECT_GT(effecttest::largestDifference(model, uploaded).value, 10 * tolerance);
    EXPECT_TRUE(output.guardsIntact());
    EXPECT_TRUE(output.paddingIntact());
    EXPECT_TRUE(input.guardsIntact());
    EXPECT_EQ(job.outstandingLayers(), 0);
    EXPECT_EQ(job.outstandingParams(), 0);
}

std::vector<std::string> errorLines() {
    std::vector<std::string> lines;
    for (const std::string& message : logMessages()) {
        // Searching backwards from position 0 can match only at the start, so a message with the
        // prefix further in is left out.
        if (message.rfind("Error: ", 0) == 0) {
            lines.push_back(message);
        }
    }
    return lines;
}

}  // namespace aetest
