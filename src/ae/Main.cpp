// The module's two entry points: registration (PluginDataEntryFunction) and the command dispatch
// (EffectMain). Every command runs inside one exception handler, so nothing ever propagates into
// the host: integer exceptions (the suite utilities throw these) return their own value, standard
// exceptions and anything else return PF_Err_INTERNAL_STRUCT_DAMAGED, each after a log line and an
// error event.
#include <exception>
#include <string>

#include "AE_Effect.h"
#include "AE_EffectExtras.h"
#include "Analytics.h"
#include "Commands.h"
#include "FrameHandlers.h"
#include "Logger.h"
#include "PluginInfo.h"
#include "SPBasic.h"
#include "UIHandlers.h"

namespace {

using namespace fringelux::ae;

const A_u_char* text(const char* s) {
    return reinterpret_cast<const A_u_char*>(s);
}

PF_Err dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                PF_LayerDef* output, void* extra) {
    switch (cmd) {
        case PF_Cmd_ABOUT:
        case PF_Cmd_DO_DIALOG:
            return About(in_data, out_data);
        case PF_Cmd_GLOBAL_SETUP:
            return GlobalSetup(in_data, out_data);
        case PF_Cmd_GLOBAL_SETDOWN:
            return GlobalSetdown(in_data);
        case PF_Cmd_PARAMS_SETUP:
            return ParamsSetup(in_data, out_data);
        case PF_Cmd_RENDER:
            return Render(in_data, out_data, params, output);
        case PF_Cmd_USER_CHANGED_PARAM:
            UserChangedParam(in_data, out_data, params, static_cast<const PF_UserChangedParamExtra*>(extra));
            return PF_Err_NONE;
        case PF_Cmd_UPDATE_PARAMS_UI:
            return UpdateParamsUI(in_data, out_data, params, output);
        case PF_Cmd_EVENT:
            return HandleEvent(in_data, out_data, params, output, static_cast<PF_EventExtra*>(extra));
        case PF_Cmd_SMART_PRE_RENDER:
            return SmartPreRender(in_data, out_data, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER:
            return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra));
        default:
            return PF_Err_NONE;  // the commands this effect does not use, and every later number
    }
}

// The error event of a failed command; whatever goes wrong while sending it stays here.
void reportError(const char* type, const char* message, PF_Cmd cmd) noexcept {
    try {
        analytics::trackError(type, message, "cmd_" + std::to_string(cmd), {});
    } catch (...) {
    }
}

void reportErrorCode(int code, PF_Cmd cmd) noexcept {
    try {
        analytics::trackError("PF_Err", "Error code " + std::to_string(code), "cmd_" + std::to_string(cmd),
                              {});
    } catch (...) {
    }
}

}  // namespace

AE_PLUGIN_EXPORT A_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr,
                                               PF_PluginDataCB inPluginDataCallBackPtr,
                                               SPBasicSuite* /*inSPBasicSuitePtr*/,
                                               const char* /*inHostName*/, const char* /*inHostVersion*/) {
    return inPluginDataCallBackPtr(inPtr, text(kEffectName), text(kMatchName), text(kCategory),
                                   text(kEntryPointName), kKind, kApiVersionMajor, kApiVersionMinor,
                                   kReservedInfo);
}

AE_PLUGIN_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                   PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    try {
        return dispatch(cmd, in_data, out_data, params, output, extra);
    } catch (int code) {
        logger::log(logger::lvl::err) << "Exception code at " << cmd << " is " << code;
        reportErrorCode(code, cmd);
        return code;
    } catch (const std::exception& e) {
        logger::log(logger::lvl::err) << "Exception at " << cmd << ": " << e.what();
        reportError("Exception", e.what(), cmd);
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
        logger::log(logger::lvl::err) << "Unknown exception at " << cmd;
        reportError("UnknownException", "Unknown", cmd);
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
