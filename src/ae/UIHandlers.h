#pragma once
// Handlers of the interface commands, called from EffectMain's dispatch inside its exception
// handler: a supervised parameter changed (PF_Cmd_USER_CHANGED_PARAM; the dispatch discards the
// result) and custom-interface events (PF_Cmd_EVENT).
#include "AE_Effect.h"
#include "AE_EffectExtras.h"

PF_Err UserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra);
PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   PF_EventExtra* extra);
