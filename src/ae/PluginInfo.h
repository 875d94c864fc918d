#pragma once
// The effect's identity as the host sees it: registration values, version and flag words, fixed
// texts. Global set-up and the generated property list both take their values from here, so the
// property list and the code always agree.
#include "AE_Effect.h"

namespace fringelux::ae {

inline constexpr const char* kEffectName = "Fringelux";
inline constexpr const char* kMatchName = "ADBE VQR_Fringelux";
inline constexpr const char* kCategory = "Qov";
inline constexpr const char* kEntryPointName = "EffectMain";
constexpr A_long kKind = PF_KIND_EFFECT;  // 'eFKT'
constexpr A_long kApiVersionMajor = 13;
constexpr A_long kApiVersionMinor = 28;
constexpr A_long kReservedInfo = AE_RESERVED_INFO;

inline constexpr const char* kVersionText = "1.3.6";
constexpr A_u_long kVersionWord = PF_VERSION(1, 3, 6, PF_Stage_DEVELOP, 1);
static_assert(kVersionWord == 0x0009B001u);

constexpr PF_OutFlags kOutFlags = PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_I_DO_DIALOG |
                                  PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_CUSTOM_UI |
                                  PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
static_assert(kOutFlags == 0x06008424);
constexpr PF_OutFlags2 kOutFlags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
                                    PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
                                    PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER |
                                    PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
static_assert(kOutFlags2 == 0x09001408);

// Property-list only: its own format version 2.0 and the AE flags word.
constexpr A_short kPropertyListVersionMajor = 2;
constexpr A_short kPropertyListVersionMinor = 0;
constexpr A_long kAeFlags = 8;

inline constexpr const char* kDescription = "Fringelux is a chromatic aberration effect plugin using WebGPU";
inline constexpr const char* kLogBase = "com.qov.fringelux_AE";
inline constexpr const char* kLogFolder = "Quorvane";
inline constexpr const char* kBundleIdentifier = "com.qov.fringelux";

}  // namespace fringelux::ae
