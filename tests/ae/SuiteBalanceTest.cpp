// Suite and handle bookkeeping under hosts that refuse a suite, hand one out empty (result 0 and
// no table), have no basic suite or refuse a lock: the real module runs set-up, a smart-rendered
// and a plainly rendered frame, an About panel draw and set-down through EffectMain, and at
// set-down the host holds no suite the plug-in acquired, saw no release of one it did not hand
// out, and has every handle back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "AE_EffectSuites.h"
#include "DrawbotHost.h"
#include "FrameTestSupport.h"
#include "PanelServices.h"

namespace {

using aehost::App;

enum class Knob { None, Withhold, Empty, NoBasicSuite, FailLock };
enum class Stage { Setup, Frames, Panel, Setdown };

constexpr PF_Err kNotRun = -1;

struct BalanceCase {
    const char* name;
    App app;
    Knob knob;
    const char* suite;  // Withhold and Empty
    int lock;           // FailLock: the n-th lock from the stage on is refused
    Stage from;         // the knob holds from this stage until set-down (or through it, when it is set-down)
    PF_Err setup, smartRender, render, panel;
};

const BalanceCase kCases[] = {
    {"AllServed", App::AfterEffects, Knob::None, "", 0, Stage::Setup, 0, 0, 0, 0},
    {"NoDrawSuite", App::AfterEffects, Knob::Withhold, kDRAWBOT_DrawSuite, 0, Stage::Setup, 0, 0, 0, 516},
    {"NoSupplierSuite", App::AfterEffects, Knob::Withhold, kDRAWBOT_SupplierSuite, 0, Stage::Setup, 0, 0, 0,
     516},
    {"NoSurfaceSuite", App::AfterEffects, Knob::Withhold, kDRAWBOT_SurfaceSuite, 0, Stage::Setup, 0, 0, 0,
     516},
    {"NoPathSuite", App::AfterEffects, Knob::Withhold, kDRAWBOT_PathSuite, 0, Stage::Setup, 0, 0, 0, 516},
    {"EmptyDrawSuite", App::AfterEffects, Knob::Empty, kDRAWBOT_DrawSuite, 0, Stage::Setup, 0, 0, 0, 516},
    {"EmptySupplierSuite", App::AfterEffects, Knob::Empty, kDRAWBOT_SupplierSuite, 0, Stage::Setup, 0, 0, 0,
     516},
    {"EmptySurfaceSuite", App::AfterEffects, Knob::Empty, kDRAWBOT_SurfaceSuite, 0, Stage::Setup, 0, 0, 0,
     516},
    {"EmptyPathSuite", App::AfterEffects, Knob::Empty, kDRAWBOT_PathSuite, 0, Stage::Setup, 0, 0, 0, 516},
    {"NoCustomUISuite", App::AfterEffects, Knob::Withhold, kPFEffectCustomUISuite, 0, Stage::Setup, 0, 0, 0,
     516},
    {"EmptyCustomUISuite", App::AfterEffects, Knob::Empty, kPFEffectCustomUISuite, 0, Stage::Setup, 0, 0, 0,
     516},
    {"NoWorldSuite", App::AfterEffects, Knob::Withhold, kPFWorldSuite, 0, Stage::Frames, 0, 13, 13, 0},
    {"EmptyWorldSuite", App::AfterEffects, Knob::Empty, kPFWorldSuite, 0, Stage::Frames, 0, 13, 13, 0},
    {"EmptyHandleSuiteAtSetup", App::AfterEffects, Knob::Empty, kPFHandleSuite, 0, Stage::Setup, 516, kNotRun,
     kNotRun, kNotRun},
    {"NoHandleSuiteAtPanel", App::AfterEffects, Knob::Withhold, kPFHandleSuite, 0, Stage::Panel, 0, 0, 0,
     516},
    {"EmptyHandleSuiteAtPanel", App::AfterEffects, Knob::Empty, kPFHandleSuite, 0, Stage::Panel, 0, 0, 0,
     516},
    {"NoBasicSuite", App::AfterEffects, Knob::NoBasicSuite, "", 0, Stage::Frames, 0, 516, 516, 516},
    {"GlobalLockFailsAtPanel", App::AfterEffects, Knob::FailLock, "", 1, Stage::Panel, 0, 0, 0, 0},
    {"PixelLockFailsAtPanel", App::AfterEffects, Knob::FailLock, "", 2, Stage::Panel, 0, 0, 0, 0},
    {"LockFailsAtSetdown", App::AfterEffects, Knob::FailLock, "", 1, Stage::Setdown, 0, 0, 0, 0},
    {"PremiereEmptyPixelFormatSuiteAtSetup", App::Premiere, Knob::Empty, kPFPixelFormatSuite, 0, Stage::Setup,
     13, kNotRun, kNotRun, kNotRun},
    {"PremiereEmptyPixelFormatSuiteAtFrames", App::Premiere, Knob::Empty, kPFPixelFormatSuite, 0,
     Stage::Frames, 0, 0, 13, 0},
    {"PremiereNoPixelFormatSuiteAtFrames", App::Premiere, Knob::Withhold, kPFPixelFormatSuite, 0,
     Stage::Frames, 0, 0, 13, 0},
};

// Test names carry the case; gtest would print its bytes.
void PrintTo(const BalanceCase& c, std::ostream* os) {
    *os << c.name;
}

class SuiteBalance : public aetest::ModuleFixture, public ::testing::WithParamInterface<BalanceCase> {
protected:
    void apply(Stage stage) {
        const BalanceCase& c = GetParam();
        if (c.from != stage) {
            return;
        }
        switch (c.knob) {
            case Knob::None:
                break;
            case Knob::Withhold:
                host().suites().withhold(c.suite);
                break;
            case Knob::Empty:
                host().suites().serveEmpty(c.suite);
                break;
            case Knob::NoBasicSuite:
                host().inData().pica_basicP = nullptr;
                break;
            case Knob::FailLock:
                host().handles().failLock(c.lock);
                break;
        }
    }

    // Before set-down the host serves everything again, so that set-down can give back all that
    // set-up took; a knob meant for set-down itself stays.
    void lift() {
        const BalanceCase& c = GetParam();
        if (c.from == Stage::Setdown) {
            return;
        }
        host().inData().pica_basicP = host().suites().basic();
        if (c.suite[0] != '\0') {
            host().suites().serve(c.suite);
        }
        host().handles().failLock(0);
    }
};

TEST_P(SuiteBalance, every_suite_acquired_goes_back_once_and_every_handle_is_disposed) {
    const BalanceCase& c = GetParam();
    start(c.app);
    ASSERT_EQ(host().registerPlugin(), A_Err_NONE);

    apply(Stage::Setup);
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), c.setup);
    const bool setUp = host().inData().global_data != nullptr;
    EXPECT_EQ(setUp, c.setup == PF_Err_NONE);
    if (setUp) {
        EXPECT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);

        apply(Stage::Frames);
        aehost::HostLayer input(PF_PixelFormat_ARGB32, 8, 6);
        aehost::HostLayer output(PF_PixelFormat_ARGB32, 8, 6);
        input.fillRgba({0.2f, 0.4f, 0.6f, 1.0f});
        {
            aehost::RenderJob job(input, output);
            const aehost::SmartResult smart = aehost::runSmartRender(host(), job);
            EXPECT_EQ(smart.preRender, PF_Err_NONE);
            EXPECT_EQ(smart.render, c.smartRender);
            EXPECT_EQ(job.outstandingLayers(), 0);
            EXPECT_EQ(job.outstandingParams(), 0);
        }
        {
            aehost::RenderJob job(input, output);
            EXPECT_EQ(aehost::runRender(host(), job), c.render);
            EXPECT_EQ(job.outstandingParams(), 0);
        }

        apply(Stage::Panel);
        {
            aehost::DrawbotHost drawbot(250, 110);
            aehost::PanelEvent event({0, 0, 250, 110});
            EXPECT_EQ(event.send(host()), c.panel);
            EXPECT_EQ(event.extra.evt_out_flags, c.panel == PF_Err_NONE ? PF_EO_HANDLED_EVENT : 0);
            EXPECT_EQ(drawbot.liveObjects(), 0);
            EXPECT_EQ(drawbot.badReleases(), 0);
        }
    } else {
        EXPECT_EQ(c.smartRender, kNotRun);
    }

    lift();
    apply(Stage::Setdown);
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    std::string left;
    for (const std::string& line : host().setdownReport()) {
        left += "\n  " + line;
    }
    EXPECT_TRUE(host().setdownReport().empty()) << "left behind at set-down:" << left;
}

INSTANTIATE_TEST_SUITE_P(Hosts, SuiteBalance, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
