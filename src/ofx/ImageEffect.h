#pragma once
// `FringeluxImageEffect`: one effect instance in an OpenFX host.
//
// Construction starts the GPU engine when no earlier instance did (a failed start refuses the
// instance with kOfxStatErrMissingHostFeature, and the next creation tries again) and records
// the GPU for analytics. `render` checks the output is RGBA, fetches the output and source
// images at the render time, refuses images that differ in depth or components
// (kOfxStatErrValue), fills the uniform block from the parameters and the render window and runs
// the image processor once over the whole window; the images are released on every path.
// `instanceChanged` reacts to the browse button only: one analytics event, then the plug-in page
// opens. Refusals are logged at err level and thrown as OFX::Exception::Suite.
#include <string>

#include "engine.h"
#include "ofxsImageEffect.h"

class FringeluxImageEffect : public OFX::ImageEffect {
public:
    explicit FringeluxImageEffect(OfxImageEffectHandle handle);
    ~FringeluxImageEffect() override;

    void render(const OFX::RenderArguments& args) override;
    void instanceChanged(const OFX::InstanceChangedArgs& args, const std::string& paramName) override;

    // Parameter reads of up::OFXSource: 0 on success, 1 when the host has no parameter of that
    // kind under the unique name (the value is then not touched).
    int getInt(const std::string& uniqueName, int& value);
    int getDouble(const std::string& uniqueName, double& value);
    int getChoice(const std::string& uniqueName, int& value);

private:
    OFX::Clip* outputClip;
    OFX::Clip* sourceClip;
};

// The engine singleton, started first when it is not initialised yet (throws when that fails).
qv::gpu::Engine& ensureGpuEngine();

// The id of the first entry of the OpenFX parameter set with this unique name; -1 for none.
int paramIdByName(const std::string& name);
