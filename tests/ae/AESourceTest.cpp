// up::AESource against the test host's checkout_param: each kind's value reaches its uniform
// member (16.16 fixed with its divisor, float with the percent flag, popup minus 1, unsigned
// integer), a failed check-out stores nothing, and every check-out is checked in.
#include <gtest/gtest.h>

#include <cstring>

#include "AESource.h"
#include "AeHost.h"
#include "FrameServices.h"
#include "FringeluxUniforms.h"
#include "HostLayer.h"
#include "UParams.h"

namespace {

using aehost::HostLayer;
using aehost::RenderJob;

// The members' order matters: `job_` is built from the two layers, so they are declared before it.
class AESourceTest : public ::testing::Test {
protected:
    // Registers a definition of `type` with the host, as parameter set-up would; its index.
    PF_ParamIndex registerParam(PF_ParamType type) {
        PF_ParamDef def{};
        def.param_type = type;
        host_.interaction().addParam(-1, &def);
        return host_.interaction().addedParams().back().index;
    }

    // Builds fresh input data for each call, so changes a test makes to `job_` between two reads
    // are picked up. The result is the error code; the value itself lands in `u`.
    int read(const auto& entry, FringeluxUniforms& u) {
        PF_InData in = aehost::renderInData(host_, job_);
        return up::AESource::over(&in, nullptr).read(entry, u);
    }

    aehost::Host host_{aehost::App::AfterEffects};
    HostLayer input_{PF_PixelFormat_ARGB32, 4, 4};
    HostLayer output_{PF_PixelFormat_ARGB32, 4, 4};
    RenderJob job_{input_, output_};
};

TEST_F(AESourceTest, each_kind_stores_its_value_as_the_uniforms_want_it) {
    host_.interaction().beginParamsSetup();
    auto fixed =
        up::fixedSlider<FringeluxUniforms>(2, &FringeluxUniforms::strength, "Fixed", 0, 500, 40, 100, 1, 0);
    // The handle is the index the host assigned, and the job's values are stored under it. The
    // number in the entry is separate: `percent` and `plain` below both carry 9 yet get different
    // handles.
    fixed.handle = registerParam(PF_Param_FIX_SLIDER);
    // This entry and `plain` differ in the percent flag and the target member, so the same host
    // value of 50 must arrive as 0.5 here and as 50 there.
    auto percent = up::floatSlider<FringeluxUniforms>(9, &FringeluxUniforms::power, "Percent", 0, 100, 4, 1,
                                                      up::kFlagPercent);
    percent.handle = registerParam(PF_Param_FLOAT_SLIDER);
    auto plain = up::floatSlider<FringeluxUniforms>(9, &FringeluxUniforms::overlap, "Plain", 0, 100, 4, 1, 0);
    plain.handle = registerParam(PF_Param_FLOAT_SLIDER);
    auto popup = up::popup<FringeluxUniforms, unsigned, int, 0>(11, &FringeluxUniforms::direction, "Popup",
                                                                "A|B|C", 1);
    popup.handle = registerParam(PF_Param_POPUP);
    auto popupLast = up::popup<FringeluxUniforms, unsigned, int, 0>(7, &FringeluxUniforms::border_type,
                                                                    "Last", "A|B|C|D", 1);
    popupLast.handle = registerParam(PF_Param_POPUP);
    auto slider =
        up::intSlider<FringeluxUniforms, unsigned, 0>(1, &FringeluxUniforms::samples, "Int", 1, 64, 16u);
    slider.handle = registerParam(PF_Param_SLIDER);

    job_.params[fixed.handle] = 2.5;
    job_.params[percent.handle] = 50.0;
    job_.params[plain.handle] = 50.0;
    // Host popup values count from 1, so these two pick the first of three choices and the last of
    // four, to be stored as 0 and 3.
    job_.params[popup.handle] = 1;
    job_.params[popupLast.handle] = 4;
    job_.params[slider.handle] = 33;

    FringeluxUniforms u{};
    EXPECT_EQ(read(fixed, u), PF_Err_NONE);
    EXPECT_EQ(read(percent, u), PF_Err_NONE);
    EXPECT_EQ(read(plain, u), PF_Err_NONE);
    EXPECT_EQ(read(popup, u), PF_Err_NONE);
    EXPECT_EQ(read(popupLast, u), PF_Err_NONE);
    EXPECT_EQ(read(slider, u), PF_Err_NONE);
    // Exact equality can hold because 2.5 is exact in 16.16 form (163840 / 65536) and the divisor
    // 100 is applied in float arithmetic.
    EXPECT_EQ(u.strength, 2.5f / 100.0f);
    EXPECT_FLOAT_EQ(u.strength, 0.025f);
    EXPECT_EQ(u.power, 0.5f);
    EXPECT_EQ(u.overlap, 50.0f);
    EXPECT_EQ(u.direction, 0U);
    EXPECT_EQ(u.border_type, 3U);
    EXPECT_EQ(u.samples, 33U);
    // Six reads make six check-outs, one for each entry, and none may remain open.
    EXPECT_EQ(job_.outstandingParams(), 0);
    EXPECT_EQ(job_.paramCheckouts, 6);
}

TEST_F(AESourceTest, a_failed_checkout_stores_nothing_and_is_returned) {
    host_.interaction().beginParamsSetup();
    auto fixed =
        up::fixedSlider<FringeluxUniforms>(2, &FringeluxUniforms::strength, "Fixed", 0, 500, 40, 100, 1, 0);
    fixed.handle = registerParam(PF_Param_FIX_SLIDER);
    // A real value is waiting, so a read that ignored the error would store 0.07 instead of
    // leaving the zero.
    job_.params[fixed.handle] = 7.0;
    job_.fail["checkout_param"] = PF_Interrupt_CANCEL;
    FringeluxUniforms u{};
    EXPECT_EQ(read(fixed, u), PF_Interrupt_CANCEL);
    EXPECT_EQ(u.strength, 0.0f);
    // A check-out that failed handed nothing over, so there must be no check-in to match it.
    EXPECT_EQ(job_.paramCheckins, 0);

    // Now the check-out works and the check-in fails. The value is stored before the check-in, so
    // the caller gets an error although `u` has changed: 7 / 100 = 0.07.
    job_.fail.clear();
    job_.fail["checkin_param"] = PF_Err_OUT_OF_MEMORY;
    EXPECT_EQ(read(fixed, u), PF_Err_OUT_OF_MEMORY);  // the check-in's result
    EXPECT_FLOAT_EQ(u.strength, 0.07f);
}

TEST_F(AESourceTest, the_about_panel_and_the_button_are_only_checked_out_and_in) {
    host_.interaction().beginParamsSetup();
    auto about = up::about<FringeluxUniforms>(100, "About", 250, 90);
    about.handle = registerParam(PF_Param_ARBITRARY_DATA);
    auto button = up::button(8, "Button", "Press");
    button.handle = registerParam(PF_Param_BUTTON);
    FringeluxUniforms u{};
    // Starting from a non-zero pattern makes any store visible, even one of 0, which a zeroed
    // structure would hide.
    std::memset(&u, 0x5A, sizeof u);
    const FringeluxUniforms before = u;
    EXPECT_EQ(read(about, u), PF_Err_NONE);
    EXPECT_EQ(read(button, u), PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&u, &before, sizeof u), 0);
    // Even without a value to store, each entry makes its one check-out and must check it in
    // again.
    EXPECT_EQ(job_.paramCheckouts, 2);
    EXPECT_EQ(job_.outstandingParams(), 0);
}

}  // namespace
