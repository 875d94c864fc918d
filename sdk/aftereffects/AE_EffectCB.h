#pragma once
// The callback tables the host hands to an effect: the interaction callbacks inside PF_InData
// and the utility callbacks behind in_data->utils (with their ANSI and colour tables). Each table
// is a struct of plain function pointers, one 8-byte slot each, in the published order; slots the
// plug-in never calls are declared as untyped slots (`PF_UnusedCallback`) or reserved pointers so
// that the offsets stay the published ones.
#include <cstddef>

#include "AE_Types.h"

struct PF_ParamDef;
using PF_ParamDefPtr = PF_ParamDef*;
using PF_ParamList = PF_ParamDef**;

// A slot of a table that the plug-in and its test host never call.
using PF_UnusedCallback = void (*)();

// What an effect registers for its custom interface (register_ui).
struct PF_CustomUIInfo {
    A_long reserved;
    PF_CustomEventFlags events;
    A_long comp_ui_width;
    A_long comp_ui_height;
    PF_UIAlignment comp_ui_alignment;
    A_long layer_ui_width;
    A_long layer_ui_height;
    PF_UIAlignment layer_ui_alignment;
    A_long preview_ui_width;
    A_long preview_ui_height;
    PF_UIAlignment preview_ui_alignment;
};

extern "C" {

struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
    PF_UnusedCallback checkout_layer_audio;
    PF_UnusedCallback checkin_layer_audio;
    PF_UnusedCallback get_audio_data;
    void* reserved_str[3];
    void* reserved[10];
};

// The C library functions the host lends (also served as the "PF ANSI Suite").
struct PF_ANSICallbacks {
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
    int (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dest, const A_char* src);
    A_FpLong (*asin)(A_FpLong);
    A_FpLong (*acos)(A_FpLong);
    A_long ansi_procs[1];
};

struct PF_ColorCallbacks {
    PF_UnusedCallback RGBtoHLS, HLStoRGB, RGBtoYIQ, YIQtoRGB, Luminance, Hue, Lightness, Saturation;
};

struct PF_UtilCallbacks {
    PF_UnusedCallback begin_sampling, subpixel_sample, area_sample;
    void* get_batch_func_is_deprecated;
    PF_UnusedCallback end_sampling_to_transform_world[16];  // end_sampling ... transform_world
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle handle);
    void (*host_unlock_handle)(PF_Handle handle);
    void (*host_dispose_handle)(PF_Handle handle);
    PF_UnusedCallback get_callback_addr, app;
    PF_ANSICallbacks ansi;
    PF_ColorCallbacks colorCB;
    PF_UnusedCallback get_platform_data;
    A_u_longlong (*host_get_handle_size)(PF_Handle handle);
    PF_UnusedCallback iterate_origin_non_clip_src, iterate_generic;
    PF_Err (*host_resize_handle)(A_u_longlong new_size, PF_Handle* handle);
    PF_UnusedCallback subpixel_sample16_to_get_pixel_data16[9];  // subpixel_sample16 ... get_pixel_data16
    A_long reserved[1];
};

}  // extern "C"
