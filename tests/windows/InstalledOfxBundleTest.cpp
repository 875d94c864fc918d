// Fringelux.ofx.bundle installed: the whole bundle copied into a fresh plug-in folder and its
// binary loaded from there by the test host's plain LoadLibrary, as OpenFX hosts load bundles
// from "C:\Program Files\Common Files\OFX\Plugins". An instance starts the engine on the Dawn
// DLL inside the bundle and renders frames that match the model. With that DLL missing, garbage
// or without the WebGPU functions, the bundle still loads and describes itself, every instance
// creation fails with kOfxStatErrMissingHostFeature, and unload succeeds.
#include <gtest/gtest.h>

#include <string>

#include "InstalledCopy.h"
#include "OfxFrameModel.h"
#include "OfxTestSupport.h"
#include "TempDir.h"
#include "TestAnalyticsDestination.h"

namespace {

namespace fs = std::filesystem;

using wintest::DawnBeside;

class InstalledOfxBundle : public ofxtest::OfxHostTest {
protected:
    // Replaces the fixture's loading of the build's bundle: installs a copy with `dawn` in it,
    // loads that copy and describes the plug-in.
    void SetUp() override {}

    void install(DawnBeside dawn) {
        testsupport::pointAnalyticsAt("phc_ofx_test_key", server_.baseUrl());
        const fs::path built =
            fs::weakly_canonical(fs::path(FRINGELUX_OFX_TEST_BUNDLE_DIR) / "Fringelux.ofx.bundle");
        const fs::path bundle = plugins_.path() / "Fringelux.ofx.bundle";
        fs::copy(built, bundle, fs::copy_options::recursive);
        binaryFolder_ = bundle / "Contents" / "Win64";
        wintest::placeDawn(binaryFolder_, dawn, built / "Contents" / "Win64" / "webgpu_wrapper.dll");
        wintest::expectInstalledLocation(binaryFolder_);
        std::string error;
        ASSERT_TRUE(host_.loadBundle(plugins_.path().string(), error)) << error;
        ASSERT_TRUE(fs::equivalent(host_.binaryPath(), binaryFolder_ / "Fringelux.ofx"));
        startPlugin();
    }

    testsupport::TempDir plugins_{"fringelux-ofx-plugins"};
    fs::path binaryFolder_;
};

TEST_F(InstalledOfxBundle, loads_from_the_plugin_folder_and_renders_on_the_dawn_in_the_bundle) {
    install(DawnBeside::Shipped);
    ofxhost::Effect& instance = newInstance();
    EXPECT_TRUE(fs::equivalent(wintest::loadedDawn(), binaryFolder_ / "webgpu_wrapper.dll"))
        << wintest::loadedDawn();

    const ofxhost::Frame source = ofxtest::pattern(kOfxBitDepthFloat, 36, 22, 8);
    ofxtest::setClip(instance, "Source", source);
    ofxtest::setClip(instance, "Output",
                     ofxhost::Frame(source.depth, source.width, source.height, source.padding));
    const ofxtest::Settings settings;
    ofxtest::applySettings(instance, settings);
    ASSERT_EQ(host_.render(instance, 0.0, {0, 0, source.width, source.height}), kOfxStatOK);
    const effecttest::Frame input = ofxtest::modelInput(source);
    const effecttest::Frame model =
        effecttest::modelChromatic(input, ofxtest::uniformsOf(settings, source.width, source.height));
    EXPECT_LE(ofxtest::largestDifference(instance.clip("Output")->frame, model), 2.0 / 255.0);
    EXPECT_GT(ofxtest::largestDifference(source, model), 0.01);  // the pass really moved the pixels

    EXPECT_EQ(host_.destroyInstance(instance), kOfxStatOK);
    EXPECT_EQ(host_.unload(), kOfxStatOK);
}

class InstalledOfxBundleWithoutDawn : public InstalledOfxBundle,
                                      public ::testing::WithParamInterface<wintest::DawnCase> {};

TEST_P(InstalledOfxBundleWithoutDawn, describes_itself_and_refuses_every_instance_as_a_failed_start) {
    install(GetParam().kind);
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        OfxStatus status = kOfxStatOK;
        EXPECT_EQ(host_.createInstance(ofxtest::kFilter, &status), nullptr);
        EXPECT_EQ(status, kOfxStatErrMissingHostFeature);
        const std::string log = logText();
        EXPECT_EQ(count(log, "[qv::gpu::Engine] Initialization failed: No GPU adapters found"), attempt)
            << log;
        EXPECT_EQ(count(log, "] Failed to initialize WebGPU engine: No GPU adapters found"), attempt);
        EXPECT_EQ(count(log, "[warn] [thread "), attempt);  // why the library was no use
        EXPECT_EQ(count(log, (binaryFolder_ / "webgpu_wrapper.dll").string()), attempt);
    }
    EXPECT_EQ(host_.unload(), kOfxStatOK);
    EXPECT_EQ(host_.imagesFetched(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Dawn, InstalledOfxBundleWithoutDawn, ::testing::ValuesIn(wintest::kUnusableDawn),
                         wintest::dawnCaseName);

}  // namespace
