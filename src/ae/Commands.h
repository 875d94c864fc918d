#pragma once
// The commands EffectMain handles itself: the About text (PF_Cmd_ABOUT, PF_Cmd_DO_DIALOG), global
// set-up and set-down, parameter set-up and the parameter-interface update. Each returns the host
// error code of the command and may throw; EffectMain's exception handler turns that into a code.
#include "AE_Effect.h"

namespace fringelux::ae {

PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetdown(PF_InData* in_data);
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);

// "AE" / "After Effects" for 'FXTC'; every other host is "Premiere" / "Premiere Pro".
bool isAfterEffects(const PF_InData* in_data);
bool isPremiere(const PF_InData* in_data);

}  // namespace fringelux::ae
