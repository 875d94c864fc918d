// Parameter set-up through the test host: every add_param definition byte for byte, the indices
// and the count, and the custom interface registered once over two set-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AeTestSupport.h"

namespace {

// The whole struct is cleared first because the tests compare it with memcmp, which also sees
// padding and unused union members. Copying at most size - 1 characters keeps the name's last byte
// zero.
PF_ParamDef zeroed(PF_ParamType type, A_long id, const char* name) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    def.param_type = type;
    def.uu.id = id;
    std::strncpy(def.name, name, sizeof(def.name) - 1);
    return def;
}

// The valid range and the range shown on the slider are the same, so one pair of limits fills
// both, and the initial value equals the default.
PF_ParamDef slider(A_long id, const char* name, PF_ParamValue lo, PF_ParamValue hi, PF_ParamValue dflt) {
    PF_ParamDef def = zeroed(PF_Param_SLIDER, id, name);
    def.u.sd.value = def.u.sd.dephault = dflt;
    def.u.sd.valid_min = def.u.sd.slider_min = lo;
    def.u.sd.valid_max = def.u.sd.slider_max = hi;
    return def;
}

// Limits and default are 16.16 fixed point, the real value times 65536. Strength's 0, 32768000 and
// 2621440 are thus 0, 500 and 40.
PF_ParamDef fixedSlider(A_long id, const char* name, PF_Fixed lo, PF_Fixed hi, PF_Fixed dflt) {
    PF_ParamDef def = zeroed(PF_Param_FIX_SLIDER, id, name);
    def.u.fd.value = def.u.fd.dephault = dflt;
    def.u.fd.valid_min = def.u.fd.slider_min = lo;
    def.u.fd.valid_max = def.u.fd.slider_max = hi;
    def.u.fd.precision = 1;
    return def;
}

// Choices count from 1, so dflt 2 is the second text of the list. The texts are not set here,
// because their address is known only to the module.
PF_ParamDef popup(A_long id, const char* name, A_short choices, A_short dflt) {
    PF_ParamDef def = zeroed(PF_Param_POPUP, id, name);
    def.flags = PF_ParamFlag_CANNOT_TIME_VARY;
    def.u.pd.num_choices = choices;
    def.u.pd.value = dflt;
    def.u.pd.dephault = dflt;
    return def;
}

struct ExpectedParam {
    PF_ParamDef def;   // pointers left NULL: compared by their text
    std::string text;  // popup choices or button caption
};

// The order is the order in which the module must add the parameters, and it fixes their host
// indices. The ids are independent of it: "Samples" has id 1 but is third in the list.
std::vector<ExpectedParam> expectedParams() {
    PF_ParamDef about = zeroed(PF_Param_NO_DATA, 100, "About");
    about.ui_flags = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
    about.ui_width = 250;
    about.ui_height = 90;
    PF_ParamDef button = zeroed(PF_Param_BUTTON, 8, "Check out more!");
    button.flags = PF_ParamFlag_SUPERVISE;
    PF_ParamDef power = zeroed(PF_Param_FLOAT_SLIDER, 9, "Edge Attraction Power");
    power.u.fs_d.value = 4.0;
    // The value member is a double while the default and limits are floats, hence the two kinds of
    // literal.
    power.u.fs_d.dephault = 4.0f;
    power.u.fs_d.valid_min = power.u.fs_d.slider_min = 1.0f;
    power.u.fs_d.valid_max = power.u.fs_d.slider_max = 8.0f;
    power.u.fs_d.precision = 1;
    return {
        {about, ""},
        {button, "Browse Qov Plugins"},
        {slider(1, "Samples", 1, 64, 16), ""},
        {fixedSlider(2, "Strength", 0, 32768000, 2621440), ""},
        {fixedSlider(10, "Separation", 0, 6553600, 6553600), ""},
        {power, ""},
        {popup(11, "Direction", 3, 2), "Both|Inward|Outward"},
        {popup(7, "Edge Mode", 4, 2), "Transparency|Mirror Repeat|Clamp to Edge|Repeat"},
    };
}

class ParamsSetup : public aetest::ModuleFixture {};

TEST_F(ParamsSetup, adds_the_eight_parameters_byte_for_byte) {
    start(aehost::App::AfterEffects);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    // The count includes the input layer at index 0, so eight added parameters give 9.
    EXPECT_EQ(host().outData().num_params, 9);

    const auto added = host().interaction().addedParams();
    const auto expected = expectedParams();
    ASSERT_EQ(added.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].def.name);
        // Indices start at 1 after the input layer, and a requested index of -1 leaves the
        // position to the host, so the order of the calls alone decides it.
        EXPECT_EQ(added[i].index, static_cast<PF_ParamIndex>(i + 1));
        EXPECT_EQ(added[i].requestedIndex, -1);
        EXPECT_EQ(added[i].namesText, expected[i].text);
        // The pointer members carry the texts compared above; everything else byte for byte.
        PF_ParamDef want = expected[i].def;
        const PF_ParamDef got = added[i].def();
        // The address of the texts differs from run to run, so it is taken over from the actual
        // definition before the comparison. Without this, popups and the button would differ in
        // bytes that say nothing about their content.
        if (want.param_type == PF_Param_POPUP) {
            want.u.pd.u.namesptr = got.u.pd.u.namesptr;
        } else if (want.param_type == PF_Param_BUTTON) {
            want.u.button_d.u.namesptr = got.u.button_d.u.namesptr;
        }
        // The recorded bytes are compared directly instead of field by field, so a stray value in
        // a member the type does not use also fails.
        EXPECT_EQ(std::memcmp(&want, added[i].bytes.data(), sizeof(want)), 0);
    }
    host().command(PF_Cmd_GLOBAL_SETDOWN);
    EXPECT_TRUE(host().report().empty());
}

TEST_F(ParamsSetup, registers_the_custom_interface_once_over_two_setups) {
    start(aehost::App::AfterEffects);
    // No global set-up comes first, so parameter set-up must work without global data.
    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_EQ(host().outData().num_params, 9);
    const auto added = host().interaction().addedParams();
    ASSERT_EQ(added.size(), 16U);
    // Entry 10, for example, belongs to set-up 2, has index 3 and must equal entry 2. The text
    // pointers are compared too, so both set-ups must pass the same addresses.
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(added[i].setup, i < 8 ? 1 : 2);
        EXPECT_EQ(added[i].index, static_cast<PF_ParamIndex>(i % 8 + 1));
        EXPECT_EQ(std::memcmp(added[i].bytes.data(), added[i % 8].bytes.data(), sizeof(PF_ParamDef)), 0);
    }
    const auto uis = host().interaction().registeredUIs();
    // Two set-ups but one registration: the module has to remember across commands that it has
    // registered.
    ASSERT_EQ(uis.size(), 1U);
    PF_CustomUIInfo want;
    std::memset(&want, 0, sizeof(want));
    want.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT;
    EXPECT_EQ(std::memcmp(&want, &uis[0], sizeof(want)), 0);
}

TEST_F(ParamsSetup, registers_the_custom_interface_again_after_a_setup_that_ended_inside_it) {
    start(aehost::App::AfterEffects);
    // The exception is thrown from inside the host's callback. It must come back as an error code
    // and not leave the module.
    host().throwFrom("register_ui", aehost::ThrowKind::StdException);
    EXPECT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(host().interaction().registeredUIs().empty());
    // The retry works only if the module notes the registration after the callback has returned.
    // Noted before the call, the failed attempt would count and no interface would ever be
    // registered.
    ASSERT_EQ(host().command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_EQ(host().interaction().registeredUIs().size(), 1U);
    // Eight definitions over both attempts means the failed one added none, so the interface has
    // to be registered before the first parameter is added.
    EXPECT_EQ(host().interaction().addedParams().size(), 8U);
    EXPECT_EQ(host().outData().num_params, 9);
}

}  // namespace
