// Fringelux.aex installed: copied with Dawn's DLL into a fresh folder and loaded from there by the
// test host's plain LoadLibrary, as After Effects loads it from its plug-ins folder. It starts the
// engine on the DLL beside it and renders frames that match the model. With that DLL missing,
// garbage or without the WebGPU functions, the module still loads, set-up reports the failed
// engine start (515), frames come back as the fallback frame and set-down leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "GpuTestSupport.h"
#include "InstalledCopy.h"
#include "TempDir.h"
#include "WarningOverlay.h"

namespace {

namespace fs = std::filesystem;

using aehost::HostLayer;
using aehost::RenderJob;
using wintest::DawnBeside;

class InstalledAeModule : public aetest::ModuleFixture {
protected:
    // Installs the tests' module with `dawn` beside it, loads it from there and registers it.
    void install(DawnBeside dawn) {
        folder_ = aetest::copyBundle(installRoot_.path());
        wintest::placeDawn(folder_, dawn, aetest::testBundle() / "webgpu_wrapper.dll");
        wintest::expectInstalledLocation(folder_);
        start(aehost::App::AfterEffects, folder_);
        ASSERT_EQ(host().registerPlugin(), A_Err_NONE);
    }

    std::string aboutText() {
        host().outData().return_msg[0] = '\0';
        EXPECT_EQ(host().command(PF_Cmd_ABOUT), PF_Err_NONE);
        return host().outData().return_msg;
    }

    void setDown() {
        ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        EXPECT_TRUE(host().setdownReport().empty());
    }

    testsupport::TempDir installRoot_{"fringelux-installed-ae"};
    fs::path folder_;
};

TEST_F(InstalledAeModule, loads_from_its_folder_starts_on_the_dawn_beside_it_and_renders) {
    install(DawnBeside::Shipped);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    EXPECT_TRUE(fs::equivalent(wintest::loadedDawn(), folder_ / "webgpu_wrapper.dll"))
        << wintest::loadedDawn();
    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_NE(aboutText().find("GPU: SwiftShader Device (Subzero) [Vulkan]"), std::string::npos);

    aetest::UserParams params;
    params.samples = 12;
    params.strength = 250.0;
    params.separation = 50.0;
    params.direction = 1;
    params.edgeMode = 4;
    aetest::expectModelFrame(host(), PF_PixelFormat_ARGB32, params, false);
    aetest::expectModelFrame(host(), PF_PixelFormat_ARGB128, params, true);
    setDown();
}

class InstalledAeModuleWithoutDawn : public InstalledAeModule,
                                     public ::testing::WithParamInterface<wintest::DawnCase> {};

TEST_P(InstalledAeModuleWithoutDawn, loads_reports_the_failed_start_and_renders_the_fallback_frame) {
    install(GetParam().kind);
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_INVALID_CALLBACK);  // 515: engine not started
    ASSERT_NE(host().inData().global_data, nullptr);
    EXPECT_EQ(aetest::levelOf("[qv::gpu::Engine] Initialization failed: No GPU adapters found"), "critical");
    EXPECT_EQ(aetest::levelOf("Failed to initialize WebGPU engine: No GPU adapters found"), "err");
    const std::string log = aetest::logText();
    const std::string why = GetParam().kind == DawnBeside::WithoutWebGpu
                                ? "[Engine] The WebGPU library " + (folder_ / "webgpu_wrapper.dll").string()
                                : "[Engine] Could not load the WebGPU library " +
                                      (folder_ / "webgpu_wrapper.dll").string() + ": error ";
    EXPECT_NE(log.find(why), std::string::npos) << log;
    EXPECT_EQ(events("plugin_started").size(), 1U);

    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_NE(aboutText().find("GPU: Not initialized"), std::string::npos);

    // A frame: the input under the dimmed plate of an engine that never started.
    const effecttest::Frame frame = effecttest::smoothFrame(40, 24);
    HostLayer input(PF_PixelFormat_ARGB32, frame.width, frame.height, 8);
    HostLayer output(PF_PixelFormat_ARGB32, frame.width, frame.height, 8);
    aetest::fill(input, frame);
    HostLayer expected(PF_PixelFormat_ARGB32, frame.width, frame.height);
    aetest::fill(expected, frame);
    fringelux::applyWarningOverlay(&expected.world(), PF_PixelFormat_ARGB32,
                                   {"FRAME SIZE NOT SUPPORTED", "REDUCE FRAME SIZE", "REDUCE FRAME SIZE"});
    {
        RenderJob job(input, output);
        const aehost::SmartResult result = aehost::runSmartRender(host(), job);
        ASSERT_EQ(result.preRender, PF_Err_NONE);
        ASSERT_EQ(result.render, PF_Err_NONE);
        EXPECT_EQ(job.outstandingLayers(), 0);
    }
    for (int y = 0; y < frame.height; ++y) {
        ASSERT_EQ(std::memcmp(output.pixelAt(0, y), expected.pixelAt(0, y),
                              static_cast<std::size_t>(frame.width) * 4),
                  0)
            << "row " << y;
    }
    EXPECT_TRUE(output.guardsIntact());
    setDown();
}

INSTANTIATE_TEST_SUITE_P(Dawn, InstalledAeModuleWithoutDawn, ::testing::ValuesIn(wintest::kUnusableDawn),
                         wintest::dawnCaseName);

}  // namespace
