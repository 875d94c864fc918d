// Placeholder bodies of the frame and interface handlers, so that the module builds and its
// dispatch can be driven before they exist: each accepts the command and does nothing.
#include "FrameHandlers.h"
#include "UIHandlers.h"

PF_Err SmartPreRender(PF_InData*, PF_OutData*, PF_PreRenderExtra*) {
    return PF_Err_NONE;
}
PF_Err SmartRender(PF_InData*, PF_OutData*, PF_SmartRenderExtra*) {
    return PF_Err_NONE;
}
PF_Err Render(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*) {
    return PF_Err_NONE;
}
PF_Err UserChangedParam(PF_InData*, PF_OutData*, PF_ParamDef*[], const PF_UserChangedParamExtra*) {
    return PF_Err_NONE;
}
PF_Err HandleEvent(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, PF_EventExtra*) {
    return PF_Err_NONE;
}
