#pragma once
// Handlers of the frame commands, called from EffectMain's dispatch inside its exception handler:
// smart pre-render (PF_Cmd_SMART_PRE_RENDER), smart render (PF_Cmd_SMART_RENDER) and the plain
// render command (PF_Cmd_RENDER). Each returns the host error code the command reports.
#include "AE_Effect.h"
#include "AE_EffectExtras.h"

PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_PreRenderExtra* extra);
PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra);
PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);
