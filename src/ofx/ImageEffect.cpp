/*
 * Connects the host's effect calls to the GPU image processor and to analytics. The constructor
 * brings up the shared engine, and render relies on that without calling ensureGpuEngine again.
 * During a render, kOfxParams.fetch reads through an up::OFXSource wrapped around this object,
 * whose getInt, getDouble and getChoice ask the host; the values land in a local uniform block
 * handed to the processor. The object itself keeps only its two clip pointers between calls.
 * Parameter changes take a separate path, from name to id through the same table.
 */
#include "ImageEffect.h"

#include <exception>
#include <memory>
#include <tuple>

#include "Analytics.h"
#include "FringeluxUniforms.h"
#include "ImageProcessor.h"
#include "Logger.h"
#include "OFXSource.h"
#include "ParamTable.h"
#include "SourcePosition.h"
#include "WebPage.h"

namespace {

// Compared with the id that paramIdByName takes from kOfxParams, so both must agree or the button
// does nothing.
constexpr int kBrowseButtonId = 8;

int componentCount(OFX::PixelComponentEnum components) {
    switch (components) {
        case OFX::ePixelComponentRGBA:
            return 4;
        case OFX::ePixelComponentRGB:
            return 3;
        case OFX::ePixelComponentAlpha:
            return 1;
        default:
            return 0;
    }
}

// 1 when the host has no such parameter; host failures of the read itself throw.
template <class Param, class Value>
int readValue(const Param* param, Value& value) {
    if (param == nullptr) {
        return 1;
    }
    param->getValue(value);
    return 0;
}

// The logger drops debug lines at its fixed info minimum, but the clip properties are still
// queried on each call because the operands are evaluated first.
void logClip(const char* tag, const OFX::Clip& clip) {
    const std::string components = clip.getPixelComponentsProperty();
    logger::log(logger::lvl::debug) << FRINGELUX_OFX_SOURCE_POSITION() << tag << components << " = "
                                    << componentCount(OFX::mapStrToPixelComponentEnum(components)) << ", "
                                    << bitDepthName(clip.getPixelDepth());
}

}  // namespace

qv::gpu::Engine& ensureGpuEngine() {
    qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
    if (!engine.initialized) {
        engine.initialize();
    }
    return engine;
}

int paramIdByName(const std::string& name) {
    int id = -1;
    // The fold visits the entries in table order, and the id == -1 test makes the first match
    // stick: if the second entry matches with id 8, id goes -1, -1, 8 and later names are not
    // compared.
    std::apply(
        [&](const auto&... entry) {
            ((id == -1 && entry.uniqueName == name ? (id = static_cast<int>(entry.id)) : 0), ...);
        },
        fringelux::kOfxParams.entries());
    return id;
}

FringeluxImageEffect::FringeluxImageEffect(OfxImageEffectHandle handle)
    : OFX::ImageEffect(handle), outputClip(fetchClip("Output")), sourceClip(fetchClip("Source")) {
    // The clips are fetched before this block, so an exception from fetchClip leaves the
    // constructor untranslated.
    try {
        analytics::setGPUInfo(ensureGpuEngine().adapterName);
    } catch (const std::exception& e) {
        logger::log(logger::lvl::err) << "Failed to initialize WebGPU engine: " << e.what();
        throw OFX::Exception::Suite(kOfxStatErrMissingHostFeature, e.what());
    }
    logger::log(logger::lvl::debug) << FRINGELUX_OFX_SOURCE_POSITION() << "Effect Initialized";
}

FringeluxImageEffect::~FringeluxImageEffect() {
    logger::log(logger::lvl::debug) << FRINGELUX_OFX_SOURCE_POSITION() << "Effect De-initialized";
}

void FringeluxImageEffect::render(const OFX::RenderArguments& args) {
    logClip("Src ", *sourceClip);
    logClip("Dst ", *outputClip);

    if (outputClip->getPixelComponents() != OFX::ePixelComponentRGBA) {
        logger::log(logger::lvl::err)
            << "Output clip components are not RGBA: " << outputClip->getPixelComponentsProperty();
        throw OFX::Exception::Suite(kOfxStatErrUnsupported);
    }

    // Owned here, so both images go back to the host on every path out of this function.
    const std::unique_ptr<OFX::Image> output(outputClip->fetchImage(args.time));
    const std::unique_ptr<OFX::Image> source(sourceClip->fetchImage(args.time));
    // When both images are missing, the message names the output.
    if (!output || !source) {
        logger::log(logger::lvl::err)
            << "The host supplied no " << (output ? "source" : "output") << " image";
        throw OFX::Exception::Suite(kOfxStatFailed);
    }
    if (output->getPixelDepth() != source->getPixelDepth() ||
        output->getPixelComponents() != source->getPixelComponents()) {
        logger::log(logger::lvl::err) << "Bit depth or Components doesn't match";
        throw OFX::Exception::Suite(kOfxStatErrValue);
    }

    // Value-initialised, so a field that neither the fetch nor the lines below write stays zero.
    FringeluxUniforms uniforms{};
    fringelux::kOfxParams.fetch(up::OFXSource{*this}, uniforms);
    const OfxRectI window = args.renderWindow;
    // Set after the fetch, so the window decides these two fields whatever the fetch wrote there.
    uniforms.resolution = {static_cast<float>(window.x2), static_cast<float>(window.y2)};
    uniforms.pix_size = {1.0f / static_cast<float>(window.x2), 1.0f / static_cast<float>(window.y2)};

    // Declared after the images and the uniforms, so it is destroyed before them; it receives
    // plain pointers to all three, which must stay valid until processing returns.
    FringeluxImageProcessor processor(*this);
    processor.setDstImg(output.get());
    processor.setSrcImg(source.get());
    processor.setUniforms(&uniforms);
    processor.setBitDepth(output->getPixelDepth());
    processor.setRenderWindow(window);
    processor.multiThreadProcessImages(window);
}

void FringeluxImageEffect::instanceChanged(const OFX::InstanceChangedArgs& /*args*/,
                                           const std::string& paramName) {
    const int id = paramIdByName(paramName);
    // An unknown name gives -1 and leaves here too.
    if (id != kBrowseButtonId) {
        return;
    }
    analytics::track("browse_btn_clicked", {{"url", fringelux::kPluginPageAddress}});
    fringelux::openWebPage(fringelux::kPluginPageAddress);
}

int FringeluxImageEffect::getInt(const std::string& uniqueName, int& value) {
    return readValue(fetchIntParam(uniqueName), value);
}

int FringeluxImageEffect::getDouble(const std::string& uniqueName, double& value) {
    return readValue(fetchDoubleParam(uniqueName), value);
}

// The value is the zero-based index of the selected option, not its label.
int FringeluxImageEffect::getChoice(const std::string& uniqueName, int& value) {
    return readValue(fetchChoiceParam(uniqueName), value);
}
