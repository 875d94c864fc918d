#pragma once
// Basic types and constants of the After Effects effect interface, written by this project from
// the published interface's facts (no vendor header is used or copied).
//
// Every name and value is the published one, and every structure has the published member order,
// size and offsets on both Win64 and Linux x86-64 (AE_LayoutChecks.h asserts them). The structures
// need no packing pragma: no member needs more than 8-byte alignment, so the natural layout is the
// published one. Pixel-format codes carry their first character in the least significant byte;
// registration kinds, property-list keys and suite error codes carry it in the most significant
// byte (`AE_FourCC`).
#include <cstdint>

#include "AE_PlatformTypes.h"

// ---- Scalar types -------------------------------------------------------------------------------
using A_char = char;
using A_u_char = std::uint8_t;
using A_Boolean = std::uint8_t;
using A_short = std::int16_t;
using A_u_short = std::uint16_t;
using A_UTF16Char = std::uint16_t;
using A_long = std::int32_t;
using A_u_long = std::uint32_t;
using A_Err = std::int32_t;
using A_HandleSize = std::uint64_t;
using A_u_longlong = std::uint64_t;
using A_intptr_t = std::int64_t;
using A_FpLong = double;
using A_FpShort = float;
using A_Handle = void*;

using PF_Err = std::int32_t;
using PF_Cmd = std::int32_t;
using PF_Fixed = std::int32_t;
using PF_UFixed = std::uint32_t;
using PF_FpLong = double;
using PF_FpShort = float;
using PF_ParamIndex = std::int32_t;
using PF_ParamValue = std::int32_t;
using PF_PixelFormat = std::int32_t;
using PF_Quality = std::int32_t;
using PF_Field = std::int32_t;
using PF_InFlags = std::int32_t;
using PF_OutFlags = std::int32_t;
using PF_OutFlags2 = std::int32_t;
using PF_ChangeFlags = std::int32_t;
using PF_ParamUIFlags = std::int32_t;
using PF_ParamType = std::int32_t;
using PF_ParamFlags = std::int32_t;
using PF_WorldFlags = std::int32_t;
using PF_NewWorldFlags = std::int32_t;
using PF_CustomEventFlags = std::int32_t;
using PF_UIAlignment = std::int32_t;
using PF_GPU_Framework = std::int32_t;
using PF_ChannelMask = std::int32_t;
using PF_EventType = std::int32_t;
using PF_EventInFlags = std::int32_t;
using PF_EventOutFlags = std::int32_t;
using PF_WindowType = std::int32_t;
using PF_EffectArea = std::int32_t;
using PF_FSliderFlags = std::uint32_t;
using PF_ValueDisplayFlags = std::int16_t;
using PF_RenderOutputFlags = std::int16_t;
using PF_SoundChannels = std::int16_t;
using PF_SoundFormat = std::int16_t;
using PF_SoundSampleSize = std::int16_t;
using PrPixelFormat = std::int32_t;
using AEGP_PluginID = std::int32_t;

struct PF_ProgressInfo;
using PF_ProgPtr = PF_ProgressInfo*;
struct _AEGP_GlobalRefcon;
using AEGP_GlobalRefcon = _AEGP_GlobalRefcon*;

// A four-character code with its first character in the most significant byte, as the
// multi-character literal 'eFKT' reads on all supported compilers.
constexpr std::int32_t AE_FourCC(const char (&code)[5]) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3])));
}

// ---- Version word -------------------------------------------------------------------------------
enum : A_long { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };

// The packed version of out_data->my_version and of the property list's eVER: build in bits 0-8,
// stage 9-10, bug fix 11-14, subversion 15-18, the low 3 bits of the version 19-21 and the rest of
// the version from bit 26.
constexpr A_u_long PF_VERSION(A_u_long vers, A_u_long subvers, A_u_long bugfix, A_u_long stage,
                              A_u_long build) {
    return ((((vers >> 3) & 0xFu) << 26) | ((vers & 0x7u) << 19) | ((subvers & 0xFu) << 15) |
            ((bugfix & 0xFu) << 11) | ((stage & 0x3u) << 9) | (build & 0x1FFu));
}

// ---- Limits -------------------------------------------------------------------------------------
enum : A_long {
    PF_MAX_EFFECT_NAME_LEN = 31,
    PF_MAX_EFFECT_CATEGORY_NAME_LEN = 31,
    PF_MAX_EFFECT_PARAM_NAME_LEN = 31,
    PF_MAX_PARAM_DESCRIPTION_LEN = 31,
    PF_MAX_PARAM_VALUE_LEN = 31,
    PF_MAX_EFFECT_MSG_LEN = 255,
    PF_FIRST_ERR = 512,
};

constexpr A_long PF_MAX_CHAN8 = 255;
constexpr A_long PF_MAX_CHAN16 = 32768;

// ---- Commands -----------------------------------------------------------------------------------
enum : PF_Cmd {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP,
    PF_Cmd_UNUSED_0,
    PF_Cmd_GLOBAL_SETDOWN,
    PF_Cmd_PARAMS_SETUP,
    PF_Cmd_SEQUENCE_SETUP,
    PF_Cmd_SEQUENCE_RESETUP,
    PF_Cmd_SEQUENCE_FLATTEN,
    PF_Cmd_SEQUENCE_SETDOWN,
    PF_Cmd_DO_DIALOG,
    PF_Cmd_FRAME_SETUP,
    PF_Cmd_RENDER,
    PF_Cmd_FRAME_SETDOWN,
    PF_Cmd_USER_CHANGED_PARAM,
    PF_Cmd_UPDATE_PARAMS_UI,
    PF_Cmd_EVENT,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES,
    PF_Cmd_COMPLETELY_GENERAL,
    PF_Cmd_QUERY_DYNAMIC_FLAGS,
    PF_Cmd_AUDIO_RENDER,
    PF_Cmd_AUDIO_SETUP,
    PF_Cmd_AUDIO_SETDOWN,
    PF_Cmd_ARBITRARY_CALLBACK,
    PF_Cmd_SMART_PRE_RENDER,
    PF_Cmd_SMART_RENDER,
    PF_Cmd_RESERVED1,
    PF_Cmd_RESERVED2,
    PF_Cmd_RESERVED3,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA,
    PF_Cmd_TRANSLATE_PARAMS_TO_PREFS,
    PF_Cmd_RESERVED4,
    PF_Cmd_SMART_RENDER_GPU,
    PF_Cmd_GPU_DEVICE_SETUP,
    PF_Cmd_GPU_DEVICE_SETDOWN,
    PF_Cmd_NUM_CMDS
};

// ---- Output flags (the ones this effect uses) ---------------------------------------------------
enum : PF_OutFlags {
    PF_OutFlag_NONE = 0x0,
    PF_OutFlag_NON_PARAM_VARY = 0x4,
    PF_OutFlag_I_DO_DIALOG = 0x20,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_PIX_INDEPENDENT = 0x400,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
};

enum : PF_OutFlags2 {
    PF_OutFlag2_NONE = 0x0,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
    PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 0x1000000,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000,
};

// ---- Errors -------------------------------------------------------------------------------------
enum : PF_Err {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = PF_FIRST_ERR,
    PF_Err_INVALID_INDEX,
    PF_Err_UNRECOGNIZED_PARAM_TYPE,
    PF_Err_INVALID_CALLBACK,
    PF_Err_BAD_CALLBACK_PARAM,
    PF_Interrupt_CANCEL,
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT,
};

enum : A_Err {
    A_Err_NONE = 0,
    A_Err_GENERIC = 1,
    A_Err_STRUCT = 2,
    A_Err_PARAMETER = 3,
    A_Err_ALLOC = 4,
    A_Err_WRONG_THREAD = 5,
    A_Err_CONST_PROJECT_MODIFICATION = 6,
    A_Err_MISSING_SUITE = 13,
};

// ---- Parameters ---------------------------------------------------------------------------------
enum : PF_ParamType {
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER,
    PF_Param_FIX_SLIDER,
    PF_Param_ANGLE,
    PF_Param_CHECKBOX,
    PF_Param_COLOR,
    PF_Param_POINT,
    PF_Param_POPUP,
    PF_Param_CUSTOM,
    PF_Param_NO_DATA,
    PF_Param_FLOAT_SLIDER,
    PF_Param_ARBITRARY_DATA,
    PF_Param_PATH,
    PF_Param_GROUP_START,
    PF_Param_GROUP_END,
    PF_Param_BUTTON,
    PF_Param_RESERVED2,
    PF_Param_RESERVED3,
    PF_Param_POINT_3D,
};

enum : PF_ParamUIFlags {
    PF_PUI_NONE = 0x0,
    PF_PUI_TOPIC = 0x1,
    PF_PUI_CONTROL = 0x2,
    PF_PUI_STD_CONTROL_ONLY = 0x4,
    PF_PUI_NO_ECW_UI = 0x8,
    PF_PUI_ECW_SEPARATOR = 0x10,
    PF_PUI_DISABLED = 0x20,
    PF_PUI_DONT_ERASE_TOPIC = 0x40,
    PF_PUI_DONT_ERASE_CONTROL = 0x80,
    PF_PUI_RADIO_BUTTON = 0x100,
    PF_PUI_INVISIBLE = 0x200,
};

enum : PF_ParamFlags {
    PF_ParamFlag_RESERVED1 = 0x1,
    PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
    PF_ParamFlag_CANNOT_INTERP = 0x4,
    PF_ParamFlag_RESERVED2 = 0x8,
    PF_ParamFlag_RESERVED3 = 0x10,
    PF_ParamFlag_COLLAPSE_TWIRLY = 0x20,
    PF_ParamFlag_SUPERVISE = 0x40,
    PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,
    PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 0x80,
    PF_ParamFlag_LAYER_PARAM_IS_TRACKMATTE = 0x80,
    PF_ParamFlag_EXCLUDE_FROM_HAVE_INPUTS_CHANGED = 0x100,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 0x200,
};

enum : PF_ValueDisplayFlags {
    PF_ValueDisplayFlag_NONE = 0x0,
    PF_ValueDisplayFlag_PERCENT = 0x1,
    PF_ValueDisplayFlag_PIXEL = 0x2,
    PF_ValueDisplayFlag_RESERVED1 = 0x4,
    PF_ValueDisplayFlag_REVERSE = 0x8,
};

enum : PF_FSliderFlags { PF_FSliderFlag_NONE = 0x0, PF_FSliderFlag_WANT_PHASE = 0x1 };

// ---- Custom interface and events ----------------------------------------------------------------
enum : PF_CustomEventFlags {
    PF_CustomEFlag_NONE = 0x0,
    PF_CustomEFlag_COMP = 0x1,
    PF_CustomEFlag_LAYER = 0x2,
    PF_CustomEFlag_EFFECT = 0x4,
    PF_CustomEFlag_PREVIEW = 0x8,
};

enum : PF_EventType {
    PF_Event_NONE = -1,
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE,
    PF_Event_DO_CLICK,
    PF_Event_DRAG,
    PF_Event_DRAW,
    PF_Event_DEACTIVATE,
    PF_Event_CLOSE_CONTEXT,
    PF_Event_IDLE,
    PF_Event_KEYDOWN_OBSOLETE,
    PF_Event_ADJUST_CURSOR,
    PF_Event_KEYDOWN,
    PF_Event_MOUSE_EXITED,
    PF_Event_NUM_EVENTS,
};

enum : PF_WindowType {
    PF_Window_NONE = -1,
    PF_Window_COMP = 0,
    PF_Window_LAYER,
    PF_Window_EFFECT,
    PF_Window_PREVIEW,
};

enum : PF_EffectArea { PF_EA_NONE = 0, PF_EA_PARAM_TITLE, PF_EA_CONTROL };

enum : PF_EventOutFlags {
    PF_EO_NONE = 0x0,
    PF_EO_HANDLED_EVENT = 0x1,
    PF_EO_ALWAYS_UPDATE = 0x2,
    PF_EO_NEVER_UPDATE = 0x4,
    PF_EO_UPDATE_NOW = 0x8,
};

// ---- Rendering ----------------------------------------------------------------------------------
enum : PF_Field { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };

enum : PF_ChannelMask {
    PF_ChannelMask_ALPHA = 0x1,
    PF_ChannelMask_RED = 0x2,
    PF_ChannelMask_GREEN = 0x4,
    PF_ChannelMask_BLUE = 0x8,
    PF_ChannelMask_ARGB = 0xF,
};

enum : PF_RenderOutputFlags {
    PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 0x1,
    PF_RenderOutputFlag_GPU_RENDER_POSSIBLE = 0x2,
};

// Pixel-format codes: the four characters in memory order, read as a little-endian number.
enum : PF_PixelFormat {
    PF_PixelFormat_ARGB32 = 0x62677261,       // "argb": 8 bits per channel
    PF_PixelFormat_ARGB64 = 0x36316561,       // "ae16": 16 bits per channel, 0..32768
    PF_PixelFormat_ARGB128 = 0x32336561,      // "ae32": 32-bit float per channel
    PF_PixelFormat_GPU_BGRA128 = 0x41444340,  // "@CDA"
    PF_PixelFormat_RESERVED = 0x61444340,     // "@CDa"
    PF_PixelFormat_BGRA32 = 0x61726762,       // "bgra"
    PF_PixelFormat_VUYA32 = 0x61797576,       // "vuya"
    PF_PixelFormat_NTSCDV25 = 0x326E7664,     // "dvn2"
    PF_PixelFormat_PALDV25 = 0x32707664,      // "dvp2"
    PF_PixelFormat_INVALID = 0x66646162,      // "badf"
    PF_PixelFormat_FORCE_LONG_INT = -1,       // 0xFFFFFFFF
};

// ---- Small structures ---------------------------------------------------------------------------
struct A_Time {
    A_long value;
    A_u_long scale;
};

struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

struct PF_LRect {
    A_long left, top, right, bottom;
};
using PF_Rect = PF_LRect;
using PF_UnionableRect = PF_LRect;

struct PF_Point {
    A_long h, v;
};

struct PF_SpecVersion {
    A_short major;
    A_short minor;
};

struct PF_Pixel8 {
    A_u_char alpha, red, green, blue;
};
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
using PF_Pixel = PF_Pixel8;
using PF_Pixel32 = PF_PixelFloat;
using PF_PixelPtr = PF_Pixel*;

// A host image: `height` rows of `width` pixels, row y at `data` + y x `rowbytes` (the stride may
// be padded, and hosts may hand bottom-up frames with a negative one).
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    PF_PixelPtr data;
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
};
using PF_EffectWorld = PF_LayerDef;
