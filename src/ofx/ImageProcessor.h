#pragma once
// `FringeluxImageProcessor`: hands one render window of an OpenFX effect to the effect core.
//
// `multiThreadProcessImages` maps the output's bit depth to a pixel layout (refusing none,
// custom and unknown depths with kOfxStatErrUnsupported), checks that both images cover the
// window from (0, 0) to (x2, y2) with rows long enough (kOfxStatErrValue otherwise: nothing is
// read or written outside the host's images), and calls fringelux::Render once for that area.
// When the render fails the output receives the fallback frame: the input dimmed under the
// warning plate, drawn upright in the host's bottom-up rows; the action still succeeds.
#include <optional>

#include "FringeluxUniforms.h"
#include "PixelFormat.h"
#include "ofxsProcessor.h"

class FringeluxImageProcessor : public OFX::ImageProcessor {
public:
    explicit FringeluxImageProcessor(OFX::ImageEffect& effect) : OFX::ImageProcessor(effect) {}
    ~FringeluxImageProcessor() override;

    void setSrcImg(OFX::Image* image) { sourceImage = image; }
    void setUniforms(FringeluxUniforms* block) { uniforms = block; }
    void setBitDepth(int depth) { bitDepth = depth; }

    void multiThreadProcessImages(OfxRectI procWindow) override;

private:
    OFX::Image* sourceImage = nullptr;
    FringeluxUniforms* uniforms = nullptr;
    int bitDepth = 0;
};

// "None", "8-bit (UByte)", "16-bit (UShort)", "16-bit Half", "32-bit Float", "Custom", or
// "Unknown BitDepth" for any other number.
const char* bitDepthName(int bitDepth);

// The layout the effect core renders an OpenFX depth in; none for none, custom and unknown.
std::optional<PixelFormat> pixelFormatForBitDepth(int bitDepth);
