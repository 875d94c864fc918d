/*
 * Turns a list of expected byte counts into static assertions, so including the header adds no
 * code or data, and a mismatch stops the build with a message naming the type or member. Three
 * macros do the comparing: one for size and alignment, one for a member's position and width, one
 * for the length of a table of 8-byte slots. Structures held by value tie the entries together,
 * since an inner size fixes where the outer structure's next member starts. The checks may stand
 * in any order, but they need the complete types from the includes above them. The macros are
 * undefined at the end, so including code does not inherit them.
 */
#pragma once
// Compile-time checks of every structure a host fills or reads against the published layouts
// (sizes and member offsets in bytes, identical on Win64 and Linux x86-64) and of the suite and
// callback tables' slot counts. Included by the plug-in's own build, and compiled by the tests
// with the Win64 cross compiler too, so a declaration that drifts from the published interface
// fails to build on either target.
#include <cstddef>

#include "AE_Drawbot.h"
#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectExtras.h"
#include "AE_EffectSuites.h"
#include "SPBasic.h"

// Alignment is checked beside size because two types can agree in size and still be placed
// differently inside another structure: PF_SliderDef and PF_FloatSliderDef are both 88 bytes, but
// one aligns to 4 and the other to 8.
#define AE_CHECK_SIZE(type, size, align) \
    static_assert(sizeof(type) == (size) && alignof(type) == (align), #type " size or alignment")
// The null pointer is never followed, because sizeof does not evaluate its operand; it only gives
// the expression a type to measure. The member argument may be a path such as u.namesptr, which
// works in both assertions. Only position and width are compared, so swapping a member's type for
// another of equal width, such as a 32-bit integer for a float, still passes. The last assertion
// has no semicolon, so each use supplies it.
#define AE_CHECK_MEMBER(type, member, offset, size)                                 \
    static_assert(offsetof(type, member) == (offset), #type "." #member " offset"); \
    static_assert(sizeof(static_cast<type*>(nullptr)->member) == (size), #type "." #member " size")
// Multiplies by 8 because a function pointer takes 8 bytes on both targets. It notices an added or
// dropped slot but not two slots that changed places, which is why the slots that get called also
// have their offsets checked further down.
#define AE_CHECK_SLOTS(type, slots) static_assert(sizeof(type) == 8 * (slots), #type " slot count")

namespace ae_layout_checks {
// Built from the fixed-width A_long and A_u_long, not the language's long, which is 4 bytes on
// Win64 but 8 on Linux x86-64; with a plain long this structure would be 16 bytes on one target
// only.
AE_CHECK_SIZE(A_Time, 8, 4);
AE_CHECK_MEMBER(A_Time, value, 0, 4);
AE_CHECK_MEMBER(A_Time, scale, 4, 4);

// The 4-byte alignment matters as much as the size: it lets PF_InData hold downsample_x at 284,
// which is not a multiple of 8.
AE_CHECK_SIZE(PF_RationalScale, 8, 4);
AE_CHECK_MEMBER(PF_RationalScale, num, 0, 4);
AE_CHECK_MEMBER(PF_RationalScale, den, 4, 4);

AE_CHECK_SIZE(PF_LRect, 16, 4);
AE_CHECK_MEMBER(PF_LRect, left, 0, 4);
AE_CHECK_MEMBER(PF_LRect, top, 4, 4);
AE_CHECK_MEMBER(PF_LRect, right, 8, 4);
AE_CHECK_MEMBER(PF_LRect, bottom, 12, 4);

AE_CHECK_SIZE(PF_Point, 8, 4);
AE_CHECK_MEMBER(PF_Point, h, 0, 4);
AE_CHECK_MEMBER(PF_Point, v, 4, 4);

AE_CHECK_SIZE(PF_SpecVersion, 4, 2);
AE_CHECK_MEMBER(PF_SpecVersion, major, 0, 2);
AE_CHECK_MEMBER(PF_SpecVersion, minor, 2, 2);

// PF_Pixel is an alias of PF_Pixel8, so this covers both names. Alpha comes first at byte 0, ahead
// of red, green and blue.
AE_CHECK_SIZE(PF_Pixel, 4, 1);
AE_CHECK_MEMBER(PF_Pixel, alpha, 0, 1);
AE_CHECK_MEMBER(PF_Pixel, red, 1, 1);
AE_CHECK_MEMBER(PF_Pixel, green, 2, 1);
AE_CHECK_MEMBER(PF_Pixel, blue, 3, 1);

AE_CHECK_SIZE(PF_Pixel16, 8, 2);
AE_CHECK_MEMBER(PF_Pixel16, alpha, 0, 2);
AE_CHECK_MEMBER(PF_Pixel16, red, 2, 2);
AE_CHECK_MEMBER(PF_Pixel16, green, 4, 2);
AE_CHECK_MEMBER(PF_Pixel16, blue, 6, 2);

// Four floats with alpha first. DRAWBOT_ColorRGBA below has the same size and alignment but puts
// alpha last, so copying one onto the other as raw memory would shift every channel by one place.
AE_CHECK_SIZE(PF_PixelFloat, 16, 4);
AE_CHECK_MEMBER(PF_PixelFloat, alpha, 0, 4);
AE_CHECK_MEMBER(PF_PixelFloat, red, 4, 4);
AE_CHECK_MEMBER(PF_PixelFloat, green, 8, 4);
AE_CHECK_MEMBER(PF_PixelFloat, blue, 12, 4);

// Holds two pointers only; the request itself is in PF_SmartRenderInput, checked separately below.
AE_CHECK_SIZE(PF_SmartRenderExtra, 16, 8);
AE_CHECK_MEMBER(PF_SmartRenderExtra, input, 0, 8);
AE_CHECK_MEMBER(PF_SmartRenderExtra, cb, 8, 8);

AE_CHECK_SIZE(PF_UserChangedParamExtra, 4, 4);
AE_CHECK_MEMBER(PF_UserChangedParamExtra, param_index, 0, 4);

AE_CHECK_SIZE(DRAWBOT_ColorRGBA, 16, 4);
AE_CHECK_MEMBER(DRAWBOT_ColorRGBA, red, 0, 4);
AE_CHECK_MEMBER(DRAWBOT_ColorRGBA, green, 4, 4);
AE_CHECK_MEMBER(DRAWBOT_ColorRGBA, blue, 8, 4);
AE_CHECK_MEMBER(DRAWBOT_ColorRGBA, alpha, 12, 4);

AE_CHECK_SIZE(DRAWBOT_PointF32, 8, 4);
AE_CHECK_MEMBER(DRAWBOT_PointF32, x, 0, 4);
AE_CHECK_MEMBER(DRAWBOT_PointF32, y, 4, 4);

// The last two members are extents, not edges as in PF_LRect, although both structures are 16
// bytes. A PF_LRect with left 10 and right 30 corresponds to left 10 and width 20 here, so
// converting needs a subtraction and not just a cast of each member.
AE_CHECK_SIZE(DRAWBOT_RectF32, 16, 4);
AE_CHECK_MEMBER(DRAWBOT_RectF32, left, 0, 4);
AE_CHECK_MEMBER(DRAWBOT_RectF32, top, 4, 4);
AE_CHECK_MEMBER(DRAWBOT_RectF32, width, 8, 4);
AE_CHECK_MEMBER(DRAWBOT_RectF32, height, 12, 4);

// Every view starts at offset 0 and shares the same storage, so writing one overwrites the others.
// The layer view is the largest at 120 bytes and sets the union's size; growing it would also grow
// PF_ParamDef, which is 56 bytes of header plus this union.
AE_CHECK_SIZE(PF_ParamDefUnion, 120, 8);
AE_CHECK_MEMBER(PF_ParamDefUnion, ld, 0, 120);
AE_CHECK_MEMBER(PF_ParamDefUnion, sd, 0, 88);
AE_CHECK_MEMBER(PF_ParamDefUnion, fd, 0, 92);
AE_CHECK_MEMBER(PF_ParamDefUnion, pd, 0, 16);
AE_CHECK_MEMBER(PF_ParamDefUnion, fs_d, 0, 88);
AE_CHECK_MEMBER(PF_ParamDefUnion, button_d, 0, 16);

// Only the total is pinned here. PF_EventExtra relies on it: the union starts at 16 there, and 16
// + 64 gives the 80 at which effect_win begins.
AE_CHECK_SIZE(PF_EventUnion, 64, 8);

AE_CHECK_SIZE(PF_SoundWorld, 32, 8);
AE_CHECK_MEMBER(PF_SoundWorld, fi, 0, 16);
AE_CHECK_MEMBER(PF_SoundWorld, num_samples, 16, 4);
// The sample count ends at 20, and the pointer needs an 8-byte boundary, so 4 bytes of padding
// bring it to 24.
AE_CHECK_MEMBER(PF_SoundWorld, dataP, 24, 8);

AE_CHECK_SIZE(PF_ColorCallbacks, 64, 8);

AE_CHECK_SIZE(PF_EventCallbacks, 72, 8);
AE_CHECK_MEMBER(PF_EventCallbacks, refcon, 0, 8);

// The members end at 14, and the 8-byte rateF rounds the size up to 16. That rounding is what puts
// num_samples at 16 in PF_SoundWorld.
AE_CHECK_SIZE(PF_SoundFormatInfo, 16, 8);
AE_CHECK_MEMBER(PF_SoundFormatInfo, rateF, 0, 8);
AE_CHECK_MEMBER(PF_SoundFormatInfo, num_channels, 8, 2);
AE_CHECK_MEMBER(PF_SoundFormatInfo, format, 10, 2);
AE_CHECK_MEMBER(PF_SoundFormatInfo, sample_size, 12, 2);

// The callback table sits inside this structure by value, not behind a pointer, so its 176 bytes
// come first and every later offset depends on its size. One more slot in PF_InteractCallbacks
// would move utils from 176 to 184 and everything after it as well.
AE_CHECK_SIZE(PF_InData, 408, 8);
AE_CHECK_MEMBER(PF_InData, inter, 0, 176);
AE_CHECK_MEMBER(PF_InData, utils, 176, 8);
AE_CHECK_MEMBER(PF_InData, effect_ref, 184, 8);
AE_CHECK_MEMBER(PF_InData, quality, 192, 4);
AE_CHECK_MEMBER(PF_InData, version, 196, 4);
AE_CHECK_MEMBER(PF_InData, serial_num, 200, 4);
AE_CHECK_MEMBER(PF_InData, appl_id, 204, 4);
AE_CHECK_MEMBER(PF_InData, num_params, 208, 4);
AE_CHECK_MEMBER(PF_InData, reserved, 212, 4);
AE_CHECK_MEMBER(PF_InData, what_cpu, 216, 4);
AE_CHECK_MEMBER(PF_InData, what_fpu, 220, 4);
AE_CHECK_MEMBER(PF_InData, current_time, 224, 4);
AE_CHECK_MEMBER(PF_InData, time_step, 228, 4);
AE_CHECK_MEMBER(PF_InData, total_time, 232, 4);
AE_CHECK_MEMBER(PF_InData, local_time_step, 236, 4);
AE_CHECK_MEMBER(PF_InData, time_scale, 240, 4);
AE_CHECK_MEMBER(PF_InData, field, 244, 4);
AE_CHECK_MEMBER(PF_InData, shutter_angle, 248, 4);
AE_CHECK_MEMBER(PF_InData, width, 252, 4);
AE_CHECK_MEMBER(PF_InData, height, 256, 4);
AE_CHECK_MEMBER(PF_InData, extent_hint, 260, 16);
AE_CHECK_MEMBER(PF_InData, output_origin_x, 276, 4);
AE_CHECK_MEMBER(PF_InData, output_origin_y, 280, 4);
// 284 is a multiple of 4 but not of 8, which works only because PF_RationalScale aligns to 4.
// Replacing it with a single 8-byte value would push this member to 288 and shift those behind it.
AE_CHECK_MEMBER(PF_InData, downsample_x, 284, 8);
AE_CHECK_MEMBER(PF_InData, downsample_y, 292, 8);
AE_CHECK_MEMBER(PF_InData, pixel_aspect_ratio, 300, 8);
AE_CHECK_MEMBER(PF_InData, in_flags, 308, 4);
AE_CHECK_MEMBER(PF_InData, global_data, 312, 8);
AE_CHECK_MEMBER(PF_InData, sequence_data, 320, 8);
AE_CHECK_MEMBER(PF_InData, frame_data, 328, 8);
AE_CHECK_MEMBER(PF_InData, start_sampL, 336, 4);
AE_CHECK_MEMBER(PF_InData, dur_sampL, 340, 4);
AE_CHECK_MEMBER(PF_InData, total_sampL, 344, 4);
// total_sampL ends at 348, so 4 bytes of padding precede this embedded PF_SoundWorld, whose data
// pointer needs 8-byte alignment.
AE_CHECK_MEMBER(PF_InData, src_snd, 352, 32);
AE_CHECK_MEMBER(PF_InData, pica_basicP, 384, 8);
AE_CHECK_MEMBER(PF_InData, pre_effect_source_origin_x, 392, 4);
AE_CHECK_MEMBER(PF_InData, pre_effect_source_origin_y, 396, 4);
// The last member ends at 404 and the structure is padded to 408, so a further 4-byte member here
// would leave the size unchanged and pass the size check.
AE_CHECK_MEMBER(PF_InData, shutter_phase, 400, 4);

// Has the same size and alignment as PF_InData but a different member order, so the size check
// cannot tell the two apart; the member offsets do.
AE_CHECK_SIZE(PF_OutData, 408, 8);
AE_CHECK_MEMBER(PF_OutData, my_version, 0, 4);
// 32 bytes hold PF_MAX_EFFECT_NAME_LEN, 31, characters and the terminating zero. They end at 36,
// and 4 bytes of padding bring the next pointer to 40.
AE_CHECK_MEMBER(PF_OutData, name, 4, 32);
AE_CHECK_MEMBER(PF_OutData, global_data, 40, 8);
AE_CHECK_MEMBER(PF_OutData, num_params, 48, 4);
AE_CHECK_MEMBER(PF_OutData, sequence_data, 56, 8);
AE_CHECK_MEMBER(PF_OutData, flat_sdata_size, 64, 4);
AE_CHECK_MEMBER(PF_OutData, frame_data, 72, 8);
AE_CHECK_MEMBER(PF_OutData, width, 80, 4);
AE_CHECK_MEMBER(PF_OutData, height, 84, 4);
AE_CHECK_MEMBER(PF_OutData, origin, 88, 8);
AE_CHECK_MEMBER(PF_OutData, out_flags, 96, 4);
// Room for PF_MAX_EFFECT_MSG_LEN, 255, characters plus the terminating zero. A longer message
// would run on into start_sampL at 356.
AE_CHECK_MEMBER(PF_OutData, return_msg, 100, 256);
AE_CHECK_MEMBER(PF_OutData, start_sampL, 356, 4);
AE_CHECK_MEMBER(PF_OutData, dur_sampL, 360, 4);
AE_CHECK_MEMBER(PF_OutData, dest_snd, 368, 32);
AE_CHECK_MEMBER(PF_OutData, out_flags2, 400, 4);

AE_CHECK_SIZE(PF_ParamDef, 176, 8);
AE_CHECK_MEMBER(PF_ParamDef, uu, 0, 4);
// id and change_flags occupy the same 4 bytes, so storing either one replaces the other.
AE_CHECK_MEMBER(PF_ParamDef, uu.id, 0, 4);
AE_CHECK_MEMBER(PF_ParamDef, uu.change_flags, 0, 4);
AE_CHECK_MEMBER(PF_ParamDef, ui_flags, 4, 4);
AE_CHECK_MEMBER(PF_ParamDef, ui_width, 8, 2);
AE_CHECK_MEMBER(PF_ParamDef, ui_height, 10, 2);
AE_CHECK_MEMBER(PF_ParamDef, param_type, 12, 4);
AE_CHECK_MEMBER(PF_ParamDef, name, 16, 32);
AE_CHECK_MEMBER(PF_ParamDef, flags, 48, 4);
AE_CHECK_MEMBER(PF_ParamDef, unused, 52, 4);
// The type-specific part begins here, and param_type at offset 12 tells which view of the union is
// meant. The header before it adds up without gaps: 48 + 4 for flags and 4 for unused gives 56.
AE_CHECK_MEMBER(PF_ParamDef, u, 56, 120);

// Sizes do not follow the reserved members' names: reserved_long1 and reserved_long3 are 4-byte
// integers, while reserved_long2 and reserved_long4 are 8-byte pointers. Making them all the same
// width would move the members that follow.
AE_CHECK_SIZE(PF_LayerDef, 120, 8);
AE_CHECK_MEMBER(PF_LayerDef, reserved0, 0, 8);
AE_CHECK_MEMBER(PF_LayerDef, reserved1, 8, 8);
AE_CHECK_MEMBER(PF_LayerDef, world_flags, 16, 4);
AE_CHECK_MEMBER(PF_LayerDef, data, 24, 8);
// A signed byte count, not a pixel count. It can exceed width times the pixel size, so row
// addresses have to be computed from it on a byte pointer.
AE_CHECK_MEMBER(PF_LayerDef, rowbytes, 32, 4);
AE_CHECK_MEMBER(PF_LayerDef, width, 36, 4);
AE_CHECK_MEMBER(PF_LayerDef, height, 40, 4);
AE_CHECK_MEMBER(PF_LayerDef, extent_hint, 44, 16);
// extent_hint ends at 60, and the pointer is aligned up to 64.
AE_CHECK_MEMBER(PF_LayerDef, platform_ref, 64, 8);
AE_CHECK_MEMBER(PF_LayerDef, reserved_long1, 72, 4);
AE_CHECK_MEMBER(PF_LayerDef, reserved_long4, 80, 8);
AE_CHECK_MEMBER(PF_LayerDef, pix_aspect_ratio, 88, 8);
AE_CHECK_MEMBER(PF_LayerDef, reserved_long2, 96, 8);
AE_CHECK_MEMBER(PF_LayerDef, origin_x, 104, 4);
AE_CHECK_MEMBER(PF_LayerDef, origin_y, 108, 4);
AE_CHECK_MEMBER(PF_LayerDef, reserved_long3, 112, 4);
AE_CHECK_MEMBER(PF_LayerDef, dephault, 116, 4);

AE_CHECK_SIZE(PF_SliderDef, 88, 4);
AE_CHECK_MEMBER(PF_SliderDef, value, 0, 4);
AE_CHECK_MEMBER(PF_SliderDef, value_str, 4, 32);
AE_CHECK_MEMBER(PF_SliderDef, value_desc, 36, 32);
AE_CHECK_MEMBER(PF_SliderDef, valid_min, 68, 4);
AE_CHECK_MEMBER(PF_SliderDef, valid_max, 72, 4);
AE_CHECK_MEMBER(PF_SliderDef, slider_min, 76, 4);
AE_CHECK_MEMBER(PF_SliderDef, slider_max, 80, 4);
AE_CHECK_MEMBER(PF_SliderDef, dephault, 84, 4);

// Matches PF_SliderDef offset for offset through dephault, then adds two 2-byte members: 88 + 2 +
// 2 = 92.
AE_CHECK_SIZE(PF_FixedSliderDef, 92, 4);
AE_CHECK_MEMBER(PF_FixedSliderDef, value, 0, 4);
AE_CHECK_MEMBER(PF_FixedSliderDef, value_str, 4, 32);
AE_CHECK_MEMBER(PF_FixedSliderDef, value_desc, 36, 32);
AE_CHECK_MEMBER(PF_FixedSliderDef, valid_min, 68, 4);
AE_CHECK_MEMBER(PF_FixedSliderDef, valid_max, 72, 4);
AE_CHECK_MEMBER(PF_FixedSliderDef, slider_min, 76, 4);
AE_CHECK_MEMBER(PF_FixedSliderDef, slider_max, 80, 4);
AE_CHECK_MEMBER(PF_FixedSliderDef, dephault, 84, 4);
AE_CHECK_MEMBER(PF_FixedSliderDef, precision, 88, 2);
AE_CHECK_MEMBER(PF_FixedSliderDef, display_flags, 90, 2);

// As large as PF_SliderDef but arranged differently: value takes 8 bytes, there is no value_str,
// and valid_min sits at 48 instead of 68. Reading a float slider through the sd view would
// therefore return unrelated bytes.
AE_CHECK_SIZE(PF_FloatSliderDef, 88, 8);
AE_CHECK_MEMBER(PF_FloatSliderDef, value, 0, 8);
AE_CHECK_MEMBER(PF_FloatSliderDef, phase, 8, 8);
AE_CHECK_MEMBER(PF_FloatSliderDef, value_desc, 16, 32);
AE_CHECK_MEMBER(PF_FloatSliderDef, valid_min, 48, 4);
AE_CHECK_MEMBER(PF_FloatSliderDef, valid_max, 52, 4);
AE_CHECK_MEMBER(PF_FloatSliderDef, slider_min, 56, 4);
AE_CHECK_MEMBER(PF_FloatSliderDef, slider_max, 60, 4);
AE_CHECK_MEMBER(PF_FloatSliderDef, dephault, 64, 4);
AE_CHECK_MEMBER(PF_FloatSliderDef, precision, 68, 2);
AE_CHECK_MEMBER(PF_FloatSliderDef, display_flags, 70, 2);
AE_CHECK_MEMBER(PF_FloatSliderDef, fs_flags, 72, 4);
AE_CHECK_MEMBER(PF_FloatSliderDef, curve_tolerance, 76, 4);
AE_CHECK_MEMBER(PF_FloatSliderDef, useExponent, 80, 1);
// useExponent is a single byte at 80, so 3 bytes of padding come before this 4-byte member.
AE_CHECK_MEMBER(PF_FloatSliderDef, exponent, 84, 4);

// The two 2-byte members fill the space after value exactly, so the pointer union lands on 8
// without padding.
AE_CHECK_SIZE(PF_PopupDef, 16, 8);
AE_CHECK_MEMBER(PF_PopupDef, value, 0, 4);
AE_CHECK_MEMBER(PF_PopupDef, num_choices, 4, 2);
AE_CHECK_MEMBER(PF_PopupDef, dephault, 6, 2);
AE_CHECK_MEMBER(PF_PopupDef, u, 8, 8);
AE_CHECK_MEMBER(PF_PopupDef, u.namesptr, 8, 8);

AE_CHECK_SIZE(PF_ButtonDef, 16, 8);
AE_CHECK_MEMBER(PF_ButtonDef, value, 0, 4);
// Starts at 8 because the pointer inside needs that alignment, the same place as in PF_PopupDef,
// although value is the only earlier member checked here.
AE_CHECK_MEMBER(PF_ButtonDef, u, 8, 8);
AE_CHECK_MEMBER(PF_ButtonDef, u.namesptr, 8, 8);

// Eleven 4-byte members, 44 bytes in all: two leading ones, then width, height and alignment for
// each of three kinds of window.
AE_CHECK_SIZE(PF_CustomUIInfo, 44, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, reserved, 0, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, events, 4, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, comp_ui_width, 8, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, comp_ui_height, 12, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, comp_ui_alignment, 16, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, layer_ui_width, 20, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, layer_ui_height, 24, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, layer_ui_alignment, 28, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, preview_ui_width, 32, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, preview_ui_height, 36, 4);
AE_CHECK_MEMBER(PF_CustomUIInfo, preview_ui_alignment, 40, 4);

AE_CHECK_SIZE(PF_InteractCallbacks, 176, 8);
AE_CHECK_MEMBER(PF_InteractCallbacks, checkout_param, 0, 8);
AE_CHECK_MEMBER(PF_InteractCallbacks, checkin_param, 8, 8);
AE_CHECK_MEMBER(PF_InteractCallbacks, add_param, 16, 8);
AE_CHECK_MEMBER(PF_InteractCallbacks, abort, 24, 8);
AE_CHECK_MEMBER(PF_InteractCallbacks, progress, 32, 8);
AE_CHECK_MEMBER(PF_InteractCallbacks, register_ui, 40, 8);
AE_CHECK_MEMBER(PF_InteractCallbacks, checkout_layer_audio, 48, 8);
// The 16 bytes from 56 to 72 are not checked by name, but this offset still fails if they grow or
// shrink. The two reserved blocks, 24 and 80 bytes, bring the table to the 176 that PF_InData
// counts on.
AE_CHECK_MEMBER(PF_InteractCallbacks, reserved_str, 72, 24);
AE_CHECK_MEMBER(PF_InteractCallbacks, reserved, 96, 80);

AE_CHECK_SIZE(PF_UtilCallbacks, 552, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, begin_sampling, 0, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, get_batch_func_is_deprecated, 24, 8);
// One member stands for a run of 128 bytes, as much as 16 pointers, so that host_new_handle lands
// on 160. Splitting it into separate callbacks must keep that total.
AE_CHECK_MEMBER(PF_UtilCallbacks, end_sampling_to_transform_world, 32, 128);
AE_CHECK_MEMBER(PF_UtilCallbacks, host_new_handle, 160, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, host_lock_handle, 168, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, host_unlock_handle, 176, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, host_dispose_handle, 184, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, get_callback_addr, 192, 8);
// Both the ANSI and the colour table are embedded by value: 208 + 160 = 368 starts colorCB, and
// 368 + 64 = 432 starts get_platform_data. A size change in either table moves the later
// callbacks, and a call through them would reach the wrong function.
AE_CHECK_MEMBER(PF_UtilCallbacks, ansi, 208, 160);
AE_CHECK_MEMBER(PF_UtilCallbacks, colorCB, 368, 64);
AE_CHECK_MEMBER(PF_UtilCallbacks, get_platform_data, 432, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, host_get_handle_size, 440, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, iterate_origin_non_clip_src, 448, 8);
AE_CHECK_MEMBER(PF_UtilCallbacks, host_resize_handle, 464, 8);
// Another block standing for several entries: 72 bytes, as much as nine pointers, ending at 544
// where the 4-byte reserved member begins. Padding then rounds the table up to 552.
AE_CHECK_MEMBER(PF_UtilCallbacks, subpixel_sample16_to_get_pixel_data16, 472, 72);
AE_CHECK_MEMBER(PF_UtilCallbacks, reserved, 544, 4);

AE_CHECK_SIZE(PF_ANSICallbacks, 160, 8);
AE_CHECK_MEMBER(PF_ANSICallbacks, atan, 0, 8);
// Offset 120 is slot 15, the same place sprintf has in PF_ANSICallbacksSuite1. That suite is 152
// bytes, while this table adds a 4-byte member at 152 and is padded to 160.
AE_CHECK_MEMBER(PF_ANSICallbacks, sprintf, 120, 8);
AE_CHECK_MEMBER(PF_ANSICallbacks, strcpy, 128, 8);
AE_CHECK_MEMBER(PF_ANSICallbacks, asin, 136, 8);
AE_CHECK_MEMBER(PF_ANSICallbacks, acos, 144, 8);
AE_CHECK_MEMBER(PF_ANSICallbacks, ansi_procs, 152, 4);

AE_CHECK_SIZE(PF_PreRenderExtra, 24, 8);
AE_CHECK_MEMBER(PF_PreRenderExtra, input, 0, 8);
AE_CHECK_MEMBER(PF_PreRenderExtra, output, 8, 8);
AE_CHECK_MEMBER(PF_PreRenderExtra, cb, 16, 8);

AE_CHECK_SIZE(PF_PreRenderInput, 64, 8);
AE_CHECK_MEMBER(PF_PreRenderInput, output_request, 0, 44);
AE_CHECK_MEMBER(PF_PreRenderInput, bitdepth, 44, 2);
// bitdepth ends at 46, so 2 bytes of padding precede this pointer.
AE_CHECK_MEMBER(PF_PreRenderInput, gpu_data, 48, 8);
AE_CHECK_MEMBER(PF_PreRenderInput, what_gpu, 56, 4);
AE_CHECK_MEMBER(PF_PreRenderInput, device_index, 60, 4);

AE_CHECK_SIZE(PF_PreRenderOutput, 56, 8);
AE_CHECK_MEMBER(PF_PreRenderOutput, result_rect, 0, 16);
AE_CHECK_MEMBER(PF_PreRenderOutput, max_result_rect, 16, 16);
AE_CHECK_MEMBER(PF_PreRenderOutput, solid, 32, 1);
AE_CHECK_MEMBER(PF_PreRenderOutput, reserved, 33, 1);
// Two bytes wide, filling 34 to 36. Were it 4 bytes, it would move to 36 and end at 40, leaving
// pre_render_data and the total size where they are, so this line alone would notice.
AE_CHECK_MEMBER(PF_PreRenderOutput, flags, 34, 2);
AE_CHECK_MEMBER(PF_PreRenderOutput, pre_render_data, 40, 8);
AE_CHECK_MEMBER(PF_PreRenderOutput, delete_pre_render_data_func, 48, 8);

AE_CHECK_SIZE(PF_PreRenderCallbacks, 16, 8);
AE_CHECK_MEMBER(PF_PreRenderCallbacks, checkout_layer, 0, 8);
AE_CHECK_MEMBER(PF_PreRenderCallbacks, GuidMixInPtr, 8, 8);

AE_CHECK_SIZE(PF_RenderRequest, 44, 4);
AE_CHECK_MEMBER(PF_RenderRequest, rect, 0, 16);
AE_CHECK_MEMBER(PF_RenderRequest, field, 16, 4);
AE_CHECK_MEMBER(PF_RenderRequest, channel_mask, 20, 4);
AE_CHECK_MEMBER(PF_RenderRequest, preserve_rgb_of_zero_alpha, 24, 1);
// Names the 3 bytes after the one-byte flag instead of leaving them as padding, which keeps the
// following 16-byte block at 28.
AE_CHECK_MEMBER(PF_RenderRequest, unused, 25, 3);
AE_CHECK_MEMBER(PF_RenderRequest, reserved, 28, 16);

AE_CHECK_SIZE(PF_CheckoutResult, 76, 4);
AE_CHECK_MEMBER(PF_CheckoutResult, result_rect, 0, 16);
AE_CHECK_MEMBER(PF_CheckoutResult, max_result_rect, 16, 16);
AE_CHECK_MEMBER(PF_CheckoutResult, par, 32, 8);
AE_CHECK_MEMBER(PF_CheckoutResult, solid, 40, 1);
AE_CHECK_MEMBER(PF_CheckoutResult, reservedB, 41, 3);
AE_CHECK_MEMBER(PF_CheckoutResult, ref_width, 44, 4);
AE_CHECK_MEMBER(PF_CheckoutResult, ref_height, 48, 4);
AE_CHECK_MEMBER(PF_CheckoutResult, reserved, 52, 24);

// Not interchangeable with PF_PreRenderInput: the first 48 bytes agree, but pre_render_data is
// inserted at 48, so gpu_data moves from 48 to 56 and the two members after it move by 8 as well.
AE_CHECK_SIZE(PF_SmartRenderInput, 72, 8);
AE_CHECK_MEMBER(PF_SmartRenderInput, output_request, 0, 44);
AE_CHECK_MEMBER(PF_SmartRenderInput, bitdepth, 44, 2);
AE_CHECK_MEMBER(PF_SmartRenderInput, pre_render_data, 48, 8);
AE_CHECK_MEMBER(PF_SmartRenderInput, gpu_data, 56, 8);
AE_CHECK_MEMBER(PF_SmartRenderInput, what_gpu, 64, 4);
AE_CHECK_MEMBER(PF_SmartRenderInput, device_index, 68, 4);

AE_CHECK_SIZE(PF_SmartRenderCallbacks, 24, 8);
AE_CHECK_MEMBER(PF_SmartRenderCallbacks, checkout_layer_pixels, 0, 8);
AE_CHECK_MEMBER(PF_SmartRenderCallbacks, checkin_layer_pixels, 8, 8);
AE_CHECK_MEMBER(PF_SmartRenderCallbacks, checkout_output, 16, 8);

AE_CHECK_SIZE(PF_EventExtra, 208, 8);
AE_CHECK_MEMBER(PF_EventExtra, contextH, 0, 8);
AE_CHECK_MEMBER(PF_EventExtra, e_type, 8, 4);
AE_CHECK_MEMBER(PF_EventExtra, u, 16, 64);
AE_CHECK_MEMBER(PF_EventExtra, effect_win, 80, 44);
// effect_win ends at 124, and the callback table's 8-byte alignment moves it to 128. Its 72 bytes
// then end at 200, where the two flag words fill the remaining 8.
AE_CHECK_MEMBER(PF_EventExtra, cbs, 128, 72);
AE_CHECK_MEMBER(PF_EventExtra, evt_in_flags, 200, 4);
AE_CHECK_MEMBER(PF_EventExtra, evt_out_flags, 204, 4);

AE_CHECK_SIZE(PF_Context, 72, 8);
AE_CHECK_MEMBER(PF_Context, magic, 0, 4);
AE_CHECK_MEMBER(PF_Context, w_type, 4, 4);
AE_CHECK_MEMBER(PF_Context, reserved_flt, 8, 8);
// 32 bytes, the room of four 8-byte values, followed directly by three reserved 8-byte members.
AE_CHECK_MEMBER(PF_Context, plugin_state, 16, 32);
AE_CHECK_MEMBER(PF_Context, reserved_drawref, 48, 8);
AE_CHECK_MEMBER(PF_Context, reserved_paneP, 56, 8);
AE_CHECK_MEMBER(PF_Context, reserved_job_manageP, 64, 8);

AE_CHECK_SIZE(PF_EffectWindowInfo, 44, 4);
AE_CHECK_MEMBER(PF_EffectWindowInfo, index, 0, 4);
AE_CHECK_MEMBER(PF_EffectWindowInfo, area, 4, 4);
AE_CHECK_MEMBER(PF_EffectWindowInfo, current_frame, 8, 16);
AE_CHECK_MEMBER(PF_EffectWindowInfo, param_title_frame, 24, 16);
AE_CHECK_MEMBER(PF_EffectWindowInfo, horiz_offset, 40, 4);

AE_CHECK_SIZE(DRAWBOT_Suites, 48, 8);
AE_CHECK_MEMBER(DRAWBOT_Suites, drawbot_suiteP, 0, 8);
AE_CHECK_MEMBER(DRAWBOT_Suites, supplier_suiteP, 8, 8);
AE_CHECK_MEMBER(DRAWBOT_Suites, surface_suiteP, 16, 8);
AE_CHECK_MEMBER(DRAWBOT_Suites, path_suiteP, 24, 8);
AE_CHECK_MEMBER(DRAWBOT_Suites, pen_suiteP, 32, 8);
AE_CHECK_MEMBER(DRAWBOT_Suites, image_suiteP, 40, 8);

AE_CHECK_SLOTS(SPBasicSuite, 7);
// Nineteen slots are 152 bytes, so this suite is 8 bytes shorter than PF_ANSICallbacks and the two
// cannot be treated as the same type.
AE_CHECK_SLOTS(PF_ANSICallbacksSuite1, 19);
AE_CHECK_SLOTS(PF_HandleSuite1, 6);
AE_CHECK_SLOTS(PF_WorldSuite2, 3);
// The two versions of this suite differ in length, 8 slots against 2, so a table obtained as one
// version must not be read through the other's type.
AE_CHECK_SLOTS(PF_PixelFormatSuite1, 8);
AE_CHECK_SLOTS(PF_PixelFormatSuite2, 2);
AE_CHECK_SLOTS(PF_EffectUISuite1, 1);
AE_CHECK_SLOTS(PF_EffectCustomUISuite1, 1);
AE_CHECK_SLOTS(AEGP_UtilitySuite3, 25);
AE_CHECK_SLOTS(DRAWBOT_DrawbotSuite1, 2);
AE_CHECK_SLOTS(DRAWBOT_SupplierSuite1, 13);
AE_CHECK_SLOTS(DRAWBOT_SurfaceSuite2, 17);
AE_CHECK_SLOTS(DRAWBOT_PathSuite1, 6);
AE_CHECK_SLOTS(PF_ColorCallbacks, 8);

// Slots the plug-in calls, at their published positions.
AE_CHECK_MEMBER(SPBasicSuite, AcquireSuite, 0, 8);
AE_CHECK_MEMBER(SPBasicSuite, ReleaseSuite, 8, 8);
// Offsets are written as 8 times the zero-based slot index, so slot 15 is byte 120. A wrong
// position would still compile at the call site but call a different function with these
// arguments.
AE_CHECK_MEMBER(PF_ANSICallbacksSuite1, sprintf, 8 * 15, 8);
AE_CHECK_MEMBER(PF_ANSICallbacksSuite1, strcpy, 8 * 16, 8);
AE_CHECK_MEMBER(PF_HandleSuite1, host_dispose_handle, 8 * 3, 8);
AE_CHECK_MEMBER(PF_WorldSuite2, PF_GetPixelFormat, 8 * 2, 8);
AE_CHECK_MEMBER(PF_PixelFormatSuite1, AddSupportedPixelFormat, 0, 8);
AE_CHECK_MEMBER(PF_PixelFormatSuite1, ClearSupportedPixelFormats, 8, 8);
AE_CHECK_MEMBER(PF_PixelFormatSuite1, GetPixelFormat, 8 * 4, 8);
AE_CHECK_MEMBER(AEGP_UtilitySuite3, AEGP_RegisterWithAEGP, 8 * 7, 8);
AE_CHECK_MEMBER(DRAWBOT_SupplierSuite1, NewBrush, 8 * 1, 8);
AE_CHECK_MEMBER(DRAWBOT_SupplierSuite1, GetDefaultFontSize, 8 * 3, 8);
AE_CHECK_MEMBER(DRAWBOT_SupplierSuite1, NewDefaultFont, 8 * 4, 8);
AE_CHECK_MEMBER(DRAWBOT_SupplierSuite1, NewImageFromBuffer, 8 * 5, 8);
AE_CHECK_MEMBER(DRAWBOT_SupplierSuite1, NewPath, 8 * 6, 8);
// Slot 12 is the last of the 13, so this line and the slot count together fix the end of the
// table.
AE_CHECK_MEMBER(DRAWBOT_SupplierSuite1, ReleaseObject, 8 * 12, 8);
AE_CHECK_MEMBER(DRAWBOT_SurfaceSuite2, FillPath, 8 * 3, 8);
AE_CHECK_MEMBER(DRAWBOT_SurfaceSuite2, DrawString, 8 * 9, 8);
AE_CHECK_MEMBER(DRAWBOT_SurfaceSuite2, DrawImage, 8 * 10, 8);
AE_CHECK_MEMBER(DRAWBOT_PathSuite1, AddRect, 8 * 3, 8);

// Basic types whose size both targets share.
static_assert(sizeof(PF_Boolean) == 1 && sizeof(PF_Handle) == 8 && sizeof(A_HandleSize) == 8);
// These widths are relied on above: display_flags has to fit at 90 in PF_FixedSliderDef, and flags
// at 34 in PF_PreRenderOutput.
static_assert(sizeof(PF_ValueDisplayFlags) == 2 && sizeof(PF_RenderOutputFlags) == 2);
// A 2-byte character type is needed because wchar_t is 2 bytes on Win64 but 4 on Linux, so wide
// strings cannot be passed unchanged on both.
static_assert(sizeof(DRAWBOT_UTF16Char) == 2 && sizeof(DRAWBOT_Boolean) == 1);

// The version word and the four-character-code conventions.
static_assert(PF_VERSION(1, 3, 6, PF_Stage_DEVELOP, 1) == 0x0009B001u);
// The first character lands in the top byte: e is 0x65, F 0x46, K 0x4B and T 0x54, read from left
// to right.
static_assert(AE_FourCC("eFKT") == 0x65464B54);
static_assert(AE_FourCC("S!Fd") == 0x53214664);
// Pixel formats use the opposite order: stored little-endian, this number is the bytes 61 72 67
// 62, which spell argb. Building it with AE_FourCC would give 0x61726762, which is the code of
// PF_PixelFormat_BGRA32, so mixing the conventions would select another valid format instead of
// failing.
static_assert(PF_PixelFormat_ARGB32 == 0x62677261);

}  // namespace ae_layout_checks

#undef AE_CHECK_SIZE
#undef AE_CHECK_MEMBER
#undef AE_CHECK_SLOTS
