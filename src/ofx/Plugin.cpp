/*
 * Registers one factory with the OpenFX support library and answers the host's calls through it.
 * Loading sets up logging before analytics, and unloading shuts analytics down before the last log
 * line. The describe calls declare what the host may send and which clips and parameters exist;
 * instances are created afterwards and do the rendering themselves. The depths and tile settings
 * declared here have to agree with what the image processor accepts.
 */
#include "Plugin.h"

#include <filesystem>

#include "AdapterAnalyticsConfig.h"
#include "Analytics.h"
#include "BuildIdentity.h"
#include "ImageEffect.h"
#include "Logger.h"
#include "OFXBuilder.h"
#include "ParamTable.h"
#include "ProductInfo.h"
#include "SourcePosition.h"

using namespace fringelux::ofx;

namespace OFX::Plugin {

void registerPluginFactories(PluginFactoryArray& factories) {
    // Built on the first call and kept until the module's statics are destroyed, because the list
    // stores only its address.
    static FringeluxPluginFactory factory;
    factories.push_back(&factory);
    // Registration never depends on the log folder: without one (no home, no temporary folder)
    // the support library's log stays unnamed.
    const std::filesystem::path logs = logger::detail::logs_dir();
    if (!logs.empty()) {
        OFX::Log::setFileName(logs.string() + "/" + kSupportLogFileName);
    }
}

}  // namespace OFX::Plugin

FringeluxPluginFactory::FringeluxPluginFactory()
    : OFX::PluginFactoryHelper<FringeluxPluginFactory>(kPluginIdentifier, kPluginVersionMajor,
                                                       kPluginVersionMinor) {}

void FringeluxPluginFactory::load() {
    logger::set_log_base(kLogBase);
    logger::set_folder(kLogFolder);

    const OFX::ImageEffectHostDescription* host = OFX::getImageEffectHostDescription();
    // Without a host description both texts stay empty, and the welcome line and the start event
    // still go out.
    const std::string hostLabel = host != nullptr ? host->hostLabel : std::string();
    const std::string hostVersion = host != nullptr ? host->versionLabel : std::string();
    logger::log(logger::lvl::info) << "Welcome to " << kProductName << ", v" << kProductVersion << " in "
                                   << hostLabel << " v" << hostVersion;
    logger::log(logger::lvl::debug) << FRINGELUX_OFX_SOURCE_POSITION()
                                    << "Logs saved here: " << logger::detail::logs_dir().string();

    analytics::initialize(
        fringelux::adapterAnalyticsConfig(kProductName, kProductVersion, fringelux::build::kOfxTimestamp));
    analytics::installCrashHandler("");
    analytics::trackPluginStarted(hostLabel, hostVersion);
}

void FringeluxPluginFactory::unload() {
    analytics::shutdown();
    logger::log(logger::lvl::info) << kProductName << " Bye!";
}

void FringeluxPluginFactory::describe(OFX::ImageEffectDescriptor& desc) {
    desc.setLabels(kProductName, kProductName, kProductName);
    desc.setPluginGrouping("Qov");
    desc.setPluginDescription("Fringelux is a chromatic aberration effect plugin using WebGPU");
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    // Each depth declared needs a layout in pixelFormatForBitDepth; without one
    // multiThreadProcessImages throws kOfxStatErrUnsupported.
    desc.addSupportedBitDepth(OFX::eBitDepthUByte);
    desc.addSupportedBitDepth(OFX::eBitDepthHalf);
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setSingleInstance(false);
    desc.setHostFrameThreading(false);
    desc.setSupportsMultiResolution(false);
    // The processor works from (0, 0) to the window's (x2, y2) whatever its x1 and y1 are: a tile
    // from (0, 540) to (1920, 1080) would render all 1920 x 1080 pixels, and an image holding only
    // that tile would be refused.
    desc.setSupportsTiles(false);
    desc.setTemporalClipAccess(false);
    desc.setRenderTwiceAlways(false);
    desc.setSupportsMultipleClipPARs(false);
}

void FringeluxPluginFactory::describeInContext(OFX::ImageEffectDescriptor& desc,
                                               OFX::ContextEnum /*context*/) {
    OFX::ClipDescriptor* source = desc.defineClip("Source");
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setTemporalClipAccess(false);
    source->setSupportsTiles(false);
    source->setIsMask(false);

    OFX::ClipDescriptor* output = desc.defineClip("Output");
    output->addSupportedComponent(OFX::ePixelComponentRGBA);
    output->addSupportedComponent(OFX::ePixelComponentAlpha);
    output->setSupportsTiles(false);

    // A fresh builder for each call restarts the parameter handles at 0; the context is ignored,
    // so filter and general get the same clips and parameters.
    up::OFXBuilder builder(desc);
    fringelux::kOfxParams.build(builder);
}

OFX::ImageEffect* FringeluxPluginFactory::createInstance(OfxImageEffectHandle handle,
                                                         OFX::ContextEnum /*context*/) {
    // The support library owns the returned instance. The constructor throws when the GPU engine
    // cannot start, so no instance is handed over then.
    return new FringeluxImageEffect(handle);
}
