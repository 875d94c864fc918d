#pragma once
// Shared pieces of the frame tests: a module fixture that runs global and parameter set-up, host
// layers filled from the effect tests' smooth frames, the uniforms the parameter values should
// give, and the comparison with the tests' independent CPU model of the pass.
#include <array>
#include <string>
#include <vector>

#include "AeTestSupport.h"
#include "FrameServices.h"
#include "FringeluxUniforms.h"
#include "HostLayer.h"
#include "ShaderModel.h"

namespace aetest {

// Host indices of the effect's parameters (index 0 is the input layer).
enum ParamIndex : PF_ParamIndex {
    kAbout = 1,
    kBrowse = 2,
    kSamples = 3,
    kStrength = 4,
    kSeparation = 5,
    kPower = 6,
    kDirection = 7,
    kEdgeMode = 8,
};

// Parameter values as the user sets them (popups by their 1-based choice).
struct UserParams {
    int samples = 16;
    double strength = 40.0;
    double separation = 100.0;
    double power = 4.0;
    int direction = 2;
    int edgeMode = 2;

    void applyTo(aehost::RenderJob& job) const;
    // The uniform block these values should give for a frame of width x height.
    FringeluxUniforms uniforms(int width, int height) const;
};

class FrameFixture : public ModuleFixture {
protected:
    // Loads the module as `app` and runs global and parameter set-up.
    void setUpEffect(aehost::App app = aehost::App::AfterEffects);
    // Ends with global set-down, as a host does, unless the test already sent it.
    void TearDown() override;

private:
    bool setUp_ = false;
};

void fill(aehost::HostLayer& layer, const effecttest::Frame& frame);
effecttest::Frame toFrame(const aehost::HostLayer& layer);
// The values the GPU receives for `frame` in a layer of `format` (quantised, then half floats).
effecttest::Frame uploadedAs(const effecttest::Frame& frame, PF_PixelFormat format);
// The tolerance of a GPU frame against the model for an input and an output format.
double modelTolerance(const effecttest::Frame& uploaded, PF_PixelFormat format);

// Renders a smooth frame in `format` with `params` through smart render (or the plain render
// command) and compares it with the model; the parameters must really move the pixels.
void expectModelFrame(aehost::Host& host, PF_PixelFormat format, const UserParams& params, bool plainRender,
                      int padding = 12, bool bottomUp = false);

// Lines of the log at level err whose message starts with "Error: ".
std::vector<std::string> errorLines();

}  // namespace aetest
