// The interface constants against the published values, and the version word and code
// conventions the declarations rely on. (Layouts are checked at compile time: AE_LayoutChecks.h,
// for this target in the build and for Win64 by the ae_layout_win64 test.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AE_Drawbot.h"
#include "AE_Effect.h"
#include "AE_EffectSuites.h"
#include "SPBasic.h"

namespace {

// Checks the interface headers against literals written out here, so a changed declaration fails a
// test instead of passing a wrong number to the host. One table pairs each constant with its
// expected value, a second does the same for suite names and versions, and a third group of checks
// rebuilds packed version words from shifts. The tests use no host and no loaded module and share
// no state, so they can run in any order.
struct Constant {
    const char* name;
    // Both values are 64 bits wide so that one column can hold negative constants such as
    // PF_Event_NONE (-1) and full unsigned words such as 0xFFFFFFFF. In 32 signed bits the latter
    // would be a narrowing error in the braces below.
    std::int64_t declared;
    std::int64_t published;
};

// A new constant needs only one more row: the array takes its size from the initialiser and the
// loop covers whatever is there. The number on the right must be typed as a literal, because
// taking it from the header would compare the header with itself.
TEST(AeConstants, have_the_published_values) {
    // PF_PixelFormat_FORCE_LONG_INT is cast to an unsigned 32-bit value first. If its enum is
    // signed, all bits set would widen to -1 and not match 0xFFFFFFFF (4294967295); the cast gives
    // the same result for either signedness.
    const Constant constants[] = {
        {"PF_Cmd_ABOUT", PF_Cmd_ABOUT, 0},
        {"PF_Cmd_GLOBAL_SETUP", PF_Cmd_GLOBAL_SETUP, 1},
        {"PF_Cmd_GLOBAL_SETDOWN", PF_Cmd_GLOBAL_SETDOWN, 3},
        {"PF_Cmd_PARAMS_SETUP", PF_Cmd_PARAMS_SETUP, 4},
        {"PF_Cmd_DO_DIALOG", PF_Cmd_DO_DIALOG, 9},
        {"PF_Cmd_RENDER", PF_Cmd_RENDER, 11},
        {"PF_Cmd_USER_CHANGED_PARAM", PF_Cmd_USER_CHANGED_PARAM, 13},
        {"PF_Cmd_UPDATE_PARAMS_UI", PF_Cmd_UPDATE_PARAMS_UI, 14},
        {"PF_Cmd_EVENT", PF_Cmd_EVENT, 15},
        {"PF_Cmd_ARBITRARY_CALLBACK", PF_Cmd_ARBITRARY_CALLBACK, 22},
        {"PF_Cmd_SMART_PRE_RENDER", PF_Cmd_SMART_PRE_RENDER, 23},
        {"PF_Cmd_SMART_RENDER", PF_Cmd_SMART_RENDER, 24},
        {"PF_Cmd_RESERVED4", PF_Cmd_RESERVED4, 30},
        {"PF_Cmd_GPU_DEVICE_SETDOWN", PF_Cmd_GPU_DEVICE_SETDOWN, 33},
        {"PF_Cmd_NUM_CMDS", PF_Cmd_NUM_CMDS, 34},
        {"PF_OutFlag_NON_PARAM_VARY", PF_OutFlag_NON_PARAM_VARY, 0x4},
        {"PF_OutFlag_I_DO_DIALOG", PF_OutFlag_I_DO_DIALOG, 0x20},
        {"PF_OutFlag_DISPLAY_ERROR_MESSAGE", PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0x100},
        {"PF_OutFlag_PIX_INDEPENDENT", PF_OutFlag_PIX_INDEPENDENT, 0x400},
        {"PF_OutFlag_CUSTOM_UI", PF_OutFlag_CUSTOM_UI, 0x8000},
        {"PF_OutFlag_DEEP_COLOR_AWARE", PF_OutFlag_DEEP_COLOR_AWARE, 0x2000000},
        {"PF_OutFlag_SEND_UPDATE_PARAMS_UI", PF_OutFlag_SEND_UPDATE_PARAMS_UI, 0x4000000},
        {"PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG", PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG, 0x8},
        {"PF_OutFlag2_SUPPORTS_SMART_RENDER", PF_OutFlag2_SUPPORTS_SMART_RENDER, 0x400},
        {"PF_OutFlag2_FLOAT_COLOR_AWARE", PF_OutFlag2_FLOAT_COLOR_AWARE, 0x1000},
        {"PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER", PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER, 0x1000000},
        {"PF_OutFlag2_SUPPORTS_THREADED_RENDERING", PF_OutFlag2_SUPPORTS_THREADED_RENDERING, 0x8000000},
        {"PF_Err_OUT_OF_MEMORY", PF_Err_OUT_OF_MEMORY, 4},
        {"PF_Err_INTERNAL_STRUCT_DAMAGED", PF_Err_INTERNAL_STRUCT_DAMAGED, 512},
        {"PF_Err_INVALID_INDEX", PF_Err_INVALID_INDEX, 513},
        {"PF_Err_UNRECOGNIZED_PARAM_TYPE", PF_Err_UNRECOGNIZED_PARAM_TYPE, 514},
        {"PF_Err_INVALID_CALLBACK", PF_Err_INVALID_CALLBACK, 515},
        {"PF_Err_BAD_CALLBACK_PARAM", PF_Err_BAD_CALLBACK_PARAM, 516},
        {"PF_Interrupt_CANCEL", PF_Interrupt_CANCEL, 517},
        {"PF_Err_CANNOT_PARSE_KEYFRAME_TEXT", PF_Err_CANNOT_PARSE_KEYFRAME_TEXT, 518},
        {"A_Err_CONST_PROJECT_MODIFICATION", A_Err_CONST_PROJECT_MODIFICATION, 6},
        {"A_Err_MISSING_SUITE", A_Err_MISSING_SUITE, 13},
        {"PF_Param_SLIDER", PF_Param_SLIDER, 1},
        {"PF_Param_FIX_SLIDER", PF_Param_FIX_SLIDER, 2},
        {"PF_Param_POPUP", PF_Param_POPUP, 7},
        {"PF_Param_NO_DATA", PF_Param_NO_DATA, 9},
        {"PF_Param_FLOAT_SLIDER", PF_Param_FLOAT_SLIDER, 10},
        {"PF_Param_BUTTON", PF_Param_BUTTON, 15},
        {"PF_Param_POINT_3D", PF_Param_POINT_3D, 18},
        {"PF_PUI_CONTROL", PF_PUI_CONTROL, 0x2},
        {"PF_PUI_DONT_ERASE_CONTROL", PF_PUI_DONT_ERASE_CONTROL, 0x80},
        {"PF_PUI_INVISIBLE", PF_PUI_INVISIBLE, 0x200},
        {"PF_ParamFlag_CANNOT_TIME_VARY", PF_ParamFlag_CANNOT_TIME_VARY, 0x2},
        {"PF_ParamFlag_SUPERVISE", PF_ParamFlag_SUPERVISE, 0x40},
        {"PF_ParamFlag_START_COLLAPSED", PF_ParamFlag_START_COLLAPSED, 0x20},
        {"PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN", PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN, 0x200},
        {"PF_ValueDisplayFlag_PERCENT", PF_ValueDisplayFlag_PERCENT, 0x1},
        {"PF_ValueDisplayFlag_REVERSE", PF_ValueDisplayFlag_REVERSE, 0x8},
        {"PF_FSliderFlag_WANT_PHASE", PF_FSliderFlag_WANT_PHASE, 0x1},
        {"PF_CustomEFlag_COMP", PF_CustomEFlag_COMP, 0x1},
        {"PF_CustomEFlag_LAYER", PF_CustomEFlag_LAYER, 0x2},
        {"PF_CustomEFlag_EFFECT", PF_CustomEFlag_EFFECT, 0x4},
        {"PF_CustomEFlag_PREVIEW", PF_CustomEFlag_PREVIEW, 0x8},
        {"PF_Event_NONE", PF_Event_NONE, -1},
        {"PF_Event_DRAW", PF_Event_DRAW, 4},
        {"PF_Event_MOUSE_EXITED", PF_Event_MOUSE_EXITED, 11},
        {"PF_Window_NONE", PF_Window_NONE, -1},
        {"PF_Window_EFFECT", PF_Window_EFFECT, 2},
        {"PF_EA_PARAM_TITLE", PF_EA_PARAM_TITLE, 1},
        {"PF_EA_CONTROL", PF_EA_CONTROL, 2},
        {"PF_EO_HANDLED_EVENT", PF_EO_HANDLED_EVENT, 0x1},
        {"PF_EO_UPDATE_NOW", PF_EO_UPDATE_NOW, 0x8},
        {"PF_Field_LOWER", PF_Field_LOWER, 2},
        {"PF_ChannelMask_ARGB", PF_ChannelMask_ARGB, 0xF},
        {"PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS", PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS, 0x1},
        {"PF_RenderOutputFlag_GPU_RENDER_POSSIBLE", PF_RenderOutputFlag_GPU_RENDER_POSSIBLE, 0x2},
        {"PF_Stage_RELEASE", PF_Stage_RELEASE, 3},
        {"PF_PixelFormat_ARGB32", PF_PixelFormat_ARGB32, 0x62677261},
        {"PF_PixelFormat_ARGB64", PF_PixelFormat_ARGB64, 0x36316561},
        {"PF_PixelFormat_ARGB128", PF_PixelFormat_ARGB128, 0x32336561},
        {"PF_PixelFormat_GPU_BGRA128", PF_PixelFormat_GPU_BGRA128, 0x41444340},
        {"PF_PixelFormat_BGRA32", PF_PixelFormat_BGRA32, 0x61726762},
        {"PF_PixelFormat_VUYA32", PF_PixelFormat_VUYA32, 0x61797576},
        {"PF_PixelFormat_INVALID", PF_PixelFormat_INVALID, 0x66646162},
        {"PF_PixelFormat_FORCE_LONG_INT", static_cast<std::uint32_t>(PF_PixelFormat_FORCE_LONG_INT),
         0xFFFFFFFF},
        {"kDRAWBOT_PixelLayout_24RGB", kDRAWBOT_PixelLayout_24RGB, 0},
        {"kDRAWBOT_PixelLayout_32BGR", kDRAWBOT_PixelLayout_32BGR, 3},
        {"kDRAWBOT_PixelLayout_32BGRA_Premul", kDRAWBOT_PixelLayout_32BGRA_Premul, 7},
        {"kDRAWBOT_TextAlignment_Left", kDRAWBOT_TextAlignment_Left, 0},
        {"kDRAWBOT_TextTruncation_None", kDRAWBOT_TextTruncation_None, 0},
        {"kDRAWBOT_TextTruncation_PathEllipsis", kDRAWBOT_TextTruncation_PathEllipsis, 3},
        {"kDRAWBOT_FillType_Winding", kDRAWBOT_FillType_Winding, 1},
        {"kDRAWBOT_FillType_Default", kDRAWBOT_FillType_Default, 1},
        {"kSPSuiteNotFoundError", kSPSuiteNotFoundError, 0x53214664},
        {"kSPOutOfMemoryError", kSPOutOfMemoryError, -148},
        {"kSPUnimplementedError", kSPUnimplementedError, 0x21494D50},
        {"kSPUserCanceledError", kSPUserCanceledError, 0x73746F70},
        {"PF_MAX_EFFECT_PARAM_NAME_LEN", PF_MAX_EFFECT_PARAM_NAME_LEN, 31},
        {"PF_MAX_EFFECT_MSG_LEN", PF_MAX_EFFECT_MSG_LEN, 255},
        {"AE_RESERVED_INFO", AE_RESERVED_INFO, 8},
        {"kind eFKT", PF_KIND_EFFECT, 0x65464B54},
        {"appl_id FXTC", PF_APPL_ID_AFTER_EFFECTS, 0x46585443},
        {"appl_id PrMr", PF_APPL_ID_PREMIERE, 0x50724D72},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all the
    // wrong constants.
    for (const auto& c : constants) {
        // The name is the only clue to the row, since the failure text would otherwise show just
        // c.declared, c.published and two numbers.
        EXPECT_EQ(c.declared, c.published) << c.name;
    }
}

// The expected words fix the layout from the low end: build in bits 0 to 8, stage from bit 9,
// bug-fix from bit 11, minor from bit 15, the low three bits of the major version from bit 19 and
// its higher bits from bit 26.
TEST(AeConstants, version_word_packs_each_field_in_its_bits) {
    // Version 1.3.6 build 1 adds up as 1<<19 (0x80000), 3<<15 (0x18000), 6<<11 (0x3000) and 1,
    // which is 0x9B001. The develop stage adds nothing, so it has to be 0.
    EXPECT_EQ(PF_VERSION(1, 3, 6, PF_Stage_DEVELOP, 1), 0x0009B001u);
    // The largest build number, 0x1FF, fills its nine bits right up to the stage: 0x600 | 0x1FF is
    // 0x7FF, with no carry and no overlap.
    EXPECT_EQ(PF_VERSION(0, 0, 0, PF_Stage_RELEASE, 0x1FF), (3u << 9) | 0x1FFu);
    // Versions above 7 continue in the high field from bit 26.
    EXPECT_EQ(PF_VERSION(9, 0, 0, 0, 0), (1u << 26) | (1u << 19));
    // With every field at its maximum, 127 splits into 15 * 8 + 7. The 7 stays in the low major
    // field and 15 goes to bits 26 to 29. Getting exactly 15 after the shift also shows that bits
    // 30 and 31 stay clear and that nothing spills up from the lower fields.
    EXPECT_EQ(PF_VERSION(127, 15, 15, 3, 511) >> 26, 15u);
}

// The number in a version constant's name is not always its value: kPFHandleSuiteVersion1 is 2 and
// kAEGPUtilitySuiteVersion3 is 7. Suites are requested by name and value together, so both are
// checked as a pair.
TEST(AeConstants, suites_have_their_published_names_and_versions) {
    const struct {
        const char* name;
        int version;
        const char* publishedName;
        int publishedVersion;
    } suites[] = {
        {kPFANSISuite, kPFANSISuiteVersion1, "PF ANSI Suite", 1},
        {kPFHandleSuite, kPFHandleSuiteVersion1, "PF Handle Suite", 2},
        {kPFWorldSuite, kPFWorldSuiteVersion2, "PF World Suite", 2},
        {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, "PF Pixel Format Suite", 1},
        {kPFEffectUISuite, kPFEffectUISuiteVersion1, "PF Effect UI Suite", 1},
        {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, "PF Effect Custom UI Suite", 1},
        {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3, "AEGP Utility Suite", 7},
        {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, "DRAWBOT Draw Suite", 1},
        {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, "DRAWBOT Supplier Suite", 1},
        {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, "DRAWBOT Surface Suite", 2},
        {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, "DRAWBOT Path Suite", 1},
        {kSPBasicSuite, kSPBasicSuiteVersion, "SP Basic Suite", 4},
    };
    for (const auto& s : suites) {
        // Making one side a std::string compares the characters. With two const char pointers
        // EXPECT_EQ would compare addresses, which can differ for equal text.
        EXPECT_EQ(std::string(s.name), s.publishedName);
        EXPECT_EQ(s.version, s.publishedVersion) << s.publishedName;
    }
    // Compared as text, so the spelling and the capitals of the entry point's name both count.
    EXPECT_EQ(std::string(AE_ENTRY_POINT), "EffectMain");
}

}  // namespace
