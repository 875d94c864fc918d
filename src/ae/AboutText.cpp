// The About text of PF_Cmd_ABOUT and PF_Cmd_DO_DIALOG.
#include <cstring>
#include <string>

#include "AE_SuiteUtils.h"
#include "Commands.h"
#include "PluginInfo.h"
#include "engine.h"

namespace fringelux::ae {

namespace {
constexpr const char* kAboutFormat = "%s, v%s\r%s\r\n\r\nGPU: %s";
}

PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
    if (isPremiere(in_data)) {
        return PF_Err_NONE;
    }
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    auto& engine = qv::gpu::Engine::GetInstance();
    std::string gpu = engine.initialized ? engine.adapterName : "Not initialized";
    // The host's sprintf writes into the fixed 256-byte message: keep the GPU text short enough.
    const std::size_t fixed = std::strlen(kEffectName) + std::strlen(kVersionText) +
                              std::strlen(kDescription) + std::strlen(kAboutFormat) - 8;  // the four "%s"
    const std::size_t room = PF_MAX_EFFECT_MSG_LEN > fixed ? PF_MAX_EFFECT_MSG_LEN - fixed : 0;
    if (gpu.size() > room) {
        gpu.resize(room);
    }
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, kAboutFormat, kEffectName, kVersionText,
                                          kDescription, gpu.c_str());
    return PF_Err_NONE;
}

bool isAfterEffects(const PF_InData* in_data) {
    return in_data->appl_id == PF_APPL_ID_AFTER_EFFECTS;
}

bool isPremiere(const PF_InData* in_data) {
    return in_data->appl_id == PF_APPL_ID_PREMIERE;
}

}  // namespace fringelux::ae
