/*
 * Describes the host services an effect requests by name and version: C library functions, memory
 * handles, pixel buffers, pixel format declarations, interface hooks and general utilities. The
 * host hands back an untyped table and the caller casts it to a struct from here, so name, version
 * constant and struct must be chosen together; the compiler cannot notice a mismatch. Many slots
 * form pairs that the caller has to balance, such as new and dispose, lock and unlock, or start
 * and end.
 */
#pragma once
// The PF and AEGP suites this effect acquires, with their names and version numbers, each table
// in its published slot order. A suite's version number is its own constant, not the digit in its
// type name ("PF Handle Suite" version 2 is PF_HandleSuite1). Two different suites share the name
// "PF Pixel Format Suite": Premiere Pro's version 1 (8 slots) and After Effects' version 2 (2 slots);
// likewise "AEGP Utility Suite" version 7 and version 13 have different tables.
#include "AE_Effect.h"
#include "AE_EffectExtras.h"

// Incomplete, so it serves only as a pointer target in the two quiet-error slots.
struct _AEGP_ErrReportState;
using AEGP_ErrReportState = _AEGP_ErrReportState;
struct AEGP_ColorVal {
    A_FpLong alphaF, redF, greenF, blueF;
};
// The numerator is signed and the denominator unsigned, so convert both to floating point before
// dividing. With 32-bit fields, -1 over 2 in integer arithmetic gives 2147483647.
struct A_Ratio {
    A_long num;
    A_u_long den;
};

extern "C" {

// Its 19 slots repeat the leading slots of PF_ANSICallbacks in the same order, so either table can
// supply the same functions. That table's trailing ansi_procs is absent here.
struct PF_ANSICallbacksSuite1 {
    A_FpLong (*atan)(A_FpLong);
    A_FpLong (*atan2)(A_FpLong y, A_FpLong x);
    A_FpLong (*ceil)(A_FpLong);
    A_FpLong (*cos)(A_FpLong);
    A_FpLong (*exp)(A_FpLong);
    A_FpLong (*fabs)(A_FpLong);
    A_FpLong (*floor)(A_FpLong);
    A_FpLong (*fmod)(A_FpLong x, A_FpLong y);
    A_FpLong (*hypot)(A_FpLong x, A_FpLong y);
    A_FpLong (*log)(A_FpLong);
    A_FpLong (*log10)(A_FpLong);
    A_FpLong (*pow)(A_FpLong x, A_FpLong y);
    A_FpLong (*sin)(A_FpLong);
    A_FpLong (*sqrt)(A_FpLong);
    A_FpLong (*tan)(A_FpLong);
    // Neither this nor strcpy takes a buffer size; the caller must provide room for the whole text
    // and its terminating zero.
    int (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dest, const A_char* src);
    A_FpLong (*asin)(A_FpLong);
    A_FpLong (*acos)(A_FpLong);
};

// A handle is not the data itself: lock it to get a pointer, use the pointer, then unlock. Dispose
// of each handle once.
struct PF_HandleSuite1 {
    PF_Handle (*host_new_handle)(A_HandleSize size);  // NULL when out of memory
    void* (*host_lock_handle)(PF_Handle handle);      // NULL on failure
    void (*host_unlock_handle)(PF_Handle handle);
    void (*host_dispose_handle)(PF_Handle handle);
    A_HandleSize (*host_get_handle_size)(PF_Handle handle);
    // Takes the handle's address because resizing may replace the handle. Lock again afterwards,
    // as a pointer obtained earlier may refer to the old block.
    PF_Err (*host_resize_handle)(A_HandleSize new_size, PF_Handle* handle);
};

// The caller supplies the PF_EffectWorld record and new_world fills it in; the same record goes to
// dispose_world to free the pixels.
struct PF_WorldSuite1 {
    PF_Err (*new_world)(PF_ProgPtr effect_ref, A_long width, A_long height, PF_Boolean clear_pix,
                        PF_EffectWorld* world);
    PF_Err (*dispose_world)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
};

// Unlike version 1, creation names the pixel format, and PF_GetPixelFormat reads it back from a
// world, which tells a renderer how to interpret the pixels.
struct PF_WorldSuite2 {
    PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long widthL, A_long heightL, PF_Boolean clear_pixB,
                          PF_PixelFormat pixel_format, PF_EffectWorld* world);
    PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* pixel_format);
};

// Premiere Pro's suite.
struct PF_PixelFormatSuite1 {
    PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PrPixelFormat pixelFormat);
    // Drops the formats declared so far, so call it before the Add calls, not after them.
    PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
    // Width and height are unsigned here but signed in the world suites, so a negative size would
    // turn into a huge one.
    PF_Err (*NewWorldOfPixelFormat)(PF_ProgPtr effect_ref, A_u_long width, A_u_long height,
                                    PF_NewWorldFlags flags, PrPixelFormat pixelFormat, PF_EffectWorld* world);
    PF_Err (*DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
    PF_Err (*GetPixelFormat)(PF_EffectWorld* world, PrPixelFormat* pixelFormat);
    // The format decides how many bytes are written: four 8-bit channels take 4, four float
    // channels take 16. Size pixelData for the format passed.
    PF_Err (*GetBlackForPixelFormat)(PrPixelFormat pixelFormat, void* pixelData);
    PF_Err (*GetWhiteForPixelFormat)(PrPixelFormat pixelFormat, void* pixelData);
    // Alpha comes before red, green and blue in the arguments.
    PF_Err (*ConvertColorToPixelFormattedData)(PrPixelFormat pixelFormat, float alpha, float red, float green,
                                               float blue, void* pixelData);
};

// After Effects' own suite of the same name.
struct PF_PixelFormatSuite2 {
    // Takes a PF_PixelFormat, not a PrPixelFormat. This table ends after two slots, so using it as
    // PF_PixelFormatSuite1 would read beyond it from the third slot on.
    PF_Err (*PF_AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PF_PixelFormat pixel_format);
    PF_Err (*PF_ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
};

struct PF_EffectUISuite1 {
    PF_Err (*PF_SetOptionsButtonName)(PF_ProgPtr effect_ref, const A_char* nameZ);
};

// Links events to drawing: the context from PF_EventExtra goes in, and the reference that
// GetSupplier and GetSurface need comes out.
struct PF_EffectCustomUISuite1 {
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP0);
};

// Slots are spelled out even where unused, because each one's offset depends on those before it.
struct AEGP_UtilitySuite3 {
    A_Err (*AEGP_ReportInfo)(AEGP_PluginID aegp_plugin_id, const A_char* info_string);
    A_Err (*AEGP_GetDriverPluginInitFuncVersion)(A_short* major_versionPS, A_short* minor_versionPS);
    A_Err (*AEGP_GetDriverImplementationVersion)(A_short* major_versionPS, A_short* minor_versionPS);
    // Pair this with AEGP_EndQuietErrors on the same state; the flag there decides whether the
    // errors held back are reported.
    A_Err (*AEGP_StartQuietErrors)(AEGP_ErrReportState* err_stateP);
    A_Err (*AEGP_EndQuietErrors)(A_Boolean report_quieted_errorsB, AEGP_ErrReportState* err_stateP);
    // Changes made until AEGP_EndUndoGroup become one undo step under this name, so every path out
    // has to reach the end call.
    A_Err (*AEGP_StartUndoGroup)(const A_char* undo_nameZ);
    A_Err (*AEGP_EndUndoGroup)();
    // Comes before calls that need an identity: the plugin_id it returns is what AEGP_ReportInfo
    // expects first.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
    // The window handle is written through this pointer, so pass the address of an HWND variable.
    A_Err (*AEGP_GetMainHWND)(void* main_hwnd);
    A_Err (*AEGP_ShowHideAllFloaters)(A_Boolean include_tool_palB);
    A_Err (*AEGP_PaintPalGetForeColor)(AEGP_ColorVal* fore_colorP);
    A_Err (*AEGP_PaintPalGetBackColor)(AEGP_ColorVal* back_colorP);
    A_Err (*AEGP_PaintPalSetForeColor)(const AEGP_ColorVal* fore_colorP);
    A_Err (*AEGP_PaintPalSetBackColor)(const AEGP_ColorVal* back_colorP);
    // Check is_defined before using the colour.
    A_Err (*AEGP_CharPalGetFillColor)(A_Boolean* is_defined, AEGP_ColorVal* fill_colorP);
    A_Err (*AEGP_CharPalGetStrokeColor)(A_Boolean* is_defined, AEGP_ColorVal* stroke_colorP);
    A_Err (*AEGP_CharPalSetFillColor)(const AEGP_ColorVal* fill_colorP);
    A_Err (*AEGP_CharPalSetStrokeColor)(const AEGP_ColorVal* stroke_colorP);
    A_Err (*AEGP_CharPalIsFillColorUIFrontmost)(A_Boolean* is_fill_color_selected);
    A_Err (*AEGP_ConvertFpLongToHSFRatio)(A_FpLong numberF, A_Ratio* ratioPR);
    A_Err (*AEGP_ConvertHSFRatioToFpLong)(A_Ratio ratioR, A_FpLong* numberPF);
    A_Err (*AEGP_CauseIdleRoutinesToBeCalled)();
    A_Err (*AEGP_GetSuppressInteractiveUI)(A_Boolean* ui_is_suppressedPB);
    A_Err (*AEGP_WriteToOSConsole)(const A_char* textZ);
    A_Err (*AEGP_WriteToDebugLog)(const A_char* subsystem, const A_char* eventType, const A_char* text);
};

}  // extern "C"

// Names and version numbers, as the host serves them.
inline constexpr const char* kPFANSISuite = "PF ANSI Suite";
constexpr int kPFANSISuiteVersion1 = 1;
inline constexpr const char* kPFHandleSuite = "PF Handle Suite";
// The 1 in the constant's name follows the struct's name; the value to request is 2.
constexpr int kPFHandleSuiteVersion1 = 2;
inline constexpr const char* kPFWorldSuite = "PF World Suite";
// The version 1 table has two slots and version 2 has three with different signatures, so the two
// are not interchangeable.
constexpr int kPFWorldSuiteVersion1 = 1;
constexpr int kPFWorldSuiteVersion2 = 2;
inline constexpr const char* kPFPixelFormatSuite = "PF Pixel Format Suite";
constexpr int kPFPixelFormatSuiteVersion1 = 1;  // Premiere Pro's table (PF_PixelFormatSuite1)
constexpr int kPFPixelFormatSuiteVersion2 = 2;  // After Effects' table (PF_PixelFormatSuite2)
inline constexpr const char* kPFEffectUISuite = "PF Effect UI Suite";
constexpr int kPFEffectUISuiteVersion1 = 1;
inline constexpr const char* kPFEffectCustomUISuite = "PF Effect Custom UI Suite";
constexpr int kPFEffectCustomUISuiteVersion1 = 1;
inline constexpr const char* kAEGPUtilitySuite = "AEGP Utility Suite";
constexpr int kAEGPUtilitySuiteVersion3 = 7;  // AEGP_UtilitySuite3: AEGP_RegisterWithAEGP at slot 7
