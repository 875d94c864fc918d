#pragma once
// The effect structures of the After Effects effect interface: parameter definitions, PF_InData,
// PF_OutData and the two entry points' types. Written by this project from the published
// interface's facts (no vendor header is used or copied); the host fills these structures, so
// their layouts are the published ones on Win64 and Linux x86-64 (asserted in AE_LayoutChecks.h).
//
// The parameter union declares the members this effect registers or reads (layer, slider, fixed
// slider, float slider, popup, button); its size is set by the layer member, the largest one.
#include "AE_EffectCB.h"
#include "AE_Types.h"

struct SPBasicSuite;

struct PF_SliderDef {
    PF_ParamValue value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_ParamValue valid_min, valid_max;
    PF_ParamValue slider_min, slider_max;
    PF_ParamValue dephault;
};

struct PF_FixedSliderDef {
    PF_Fixed value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    A_short precision;
    PF_ValueDisplayFlags display_flags;
};

struct PF_FloatSliderDef {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short precision;
    PF_ValueDisplayFlags display_flags;
    PF_FSliderFlags fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
};

struct PF_PopupDef {
    PF_ParamValue value;
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;  // the choices joined by '|'
    } u;
};

struct PF_ButtonDef {
    PF_ParamValue value;
    union {
        const A_char* namesptr;  // the button's caption
    } u;
};

union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FixedSliderDef fd;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ButtonDef button_d;
};

struct PF_ParamDef {
    union {
        A_long id;
        PF_ChangeFlags change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};

struct PF_SoundFormatInfo {
    PF_FpLong rateF;
    PF_SoundChannels num_channels;
    PF_SoundFormat format;
    PF_SoundSampleSize sample_size;
};

struct PF_SoundWorld {
    PF_SoundFormatInfo fi;
    A_long num_samples;
    void* dataP;
};

// What the host tells the effect with every command.
struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    PF_SpecVersion version;
    A_long serial_num;
    A_long appl_id;  // 'FXTC' After Effects, 'PrMr' Premiere Pro
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    PF_InFlags in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    PF_SoundWorld src_snd;
    SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
};

// What the effect tells the host back.
struct PF_OutData {
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    PF_OutFlags out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    PF_SoundWorld dest_snd;
    PF_OutFlags2 out_flags2;
};

// Host application codes of in_data->appl_id.
constexpr A_long PF_APPL_ID_AFTER_EFFECTS = AE_FourCC("FXTC");
constexpr A_long PF_APPL_ID_PREMIERE = AE_FourCC("PrMr");

// ---- Entry points -------------------------------------------------------------------------------
struct PF_PluginData;
using PF_PluginDataPtr = PF_PluginData*;

extern "C" {

// The host's registration callback: the pointer received, effect name, match name, category,
// entry-point name, kind, API version major and minor, reserved info.
using PF_PluginDataCB = A_Err (*)(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName,
                                  const A_u_char* category, const A_u_char* entryPointName, A_long kind,
                                  A_long apiVersionMajor, A_long apiVersionMinor, A_long reservedInfo);

using PluginDataEntryFunctionPtr = A_Err (*)(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                                             SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                             const char* inHostVersion);

using PF_FilterProc = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                                 PF_LayerDef* output, void* extra);

}  // extern "C"

// Registration values of the entry-point macro.
inline constexpr const char* AE_ENTRY_POINT = "EffectMain";
constexpr A_long PF_KIND_EFFECT = AE_FourCC("eFKT");
constexpr A_long AE_RESERVED_INFO = 8;
