// Parameter registration with After Effects.
#include "AEBuilder.h"

#include <atomic>
#include <cstring>

#include "Logger.h"
#include "UParams.h"

namespace up {
namespace {

// Shared by all builders in the process, since registerCustomUI is static.
std::atomic<bool> g_customUIRegistered{false};

// strncpy writes no terminator when the name fills the field, so the last byte is set by hand. A
// null name leaves the zeroed field, which is an empty name.
void copyName(PF_ParamDef& def, const char* name) {
    if (name != nullptr) {
        std::strncpy(def.name, name, sizeof(def.name));
    }
    def.name[sizeof(def.name) - 1] = '\0';
}

// The host's 16.16 fixed-point form, truncated toward zero.
PF_Fixed toFixed(float value) {
    // 0.5 becomes 32768 and 0.01 becomes 655 (from 655.36). The magnitude has to stay below 32768,
    // or the product does not fit the 32-bit result.
    return static_cast<PF_Fixed>(value * 65536.0f);
}

// Fields that a parameter kind does not set reach the host as zero rather than as stack garbage.
PF_ParamDef zeroed() {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    return def;
}

}  // namespace

void AEBuilder::registerCustomUI(PF_InData* in_data) {
    if (g_customUIRegistered.load()) {
        return;
    }
    PF_CustomUIInfo info;
    std::memset(&info, 0, sizeof(info));
    info.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT;
    in_data->inter.register_ui(in_data->effect_ref, &info);
    // Only a call that came back counts: a set-up that ended inside it registers at the next one.
    g_customUIRegistered.store(true);
}

int AEBuilder::custom(unsigned id, const char* name, int width, int height) {
    registerCustomUI(in_data);
    PF_ParamDef def = zeroed();
    // This kind holds no value. The control flag below gives the row an area that the effect
    // paints itself on draw events, and the second flag keeps the host from erasing it first.
    def.param_type = PF_Param_NO_DATA;
    copyName(def, name);
    def.ui_flags = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
    def.ui_width = static_cast<A_short>(width);
    def.ui_height = static_cast<A_short>(height);
    // The unique name goes no further than the trace line.
    return commit(def, id, "None");
}

int AEBuilder::button(unsigned id, std::string uniqueName, const char* name, const char* label) {
    PF_ParamDef def = zeroed();
    def.param_type = PF_Param_BUTTON;
    copyName(def, label);  // the parameter row shows the label, the button its name
    // Supervision makes the host tell the effect when the button is pressed.
    def.flags = PF_ParamFlag_SUPERVISE;
    // Only the pointer is stored, so the text must stay alive until add_param has returned.
    def.u.button_d.u.namesptr = name;
    return commit(def, id, uniqueName);
}

// The valid limits bound what can be typed, the slider limits what can be dragged. A default above
// 2147483647 would turn negative in the signed host field.
int AEBuilder::intSlider(unsigned id, std::string uniqueName, const char* name, int validMin, int validMax,
                         int sliderMin, int sliderMax, unsigned defaultValue) {
    PF_ParamDef def = zeroed();
    def.param_type = PF_Param_SLIDER;
    copyName(def, name);
    def.u.sd.value = static_cast<PF_ParamValue>(defaultValue);
    def.u.sd.dephault = static_cast<PF_ParamValue>(defaultValue);
    def.u.sd.valid_min = validMin;
    def.u.sd.valid_max = validMax;
    def.u.sd.slider_min = sliderMin;
    def.u.sd.slider_max = sliderMax;
    return commit(def, id, uniqueName);
}

// Limits and default are in the units shown to the user. The divisor is applied when AESource
// reads the value: a default of 50 is stored as 3276800 and, with a divisor of 100, is read back
// as 0.5.
int AEBuilder::fixedSlider(unsigned id, std::string uniqueName, const char* name, float validMin,
                           float validMax, float sliderMin, float sliderMax, float defaultValue,
                           float /*divisor*/, int precision) {
    PF_ParamDef def = zeroed();
    def.param_type = PF_Param_FIX_SLIDER;
    copyName(def, name);
    def.u.fd.valid_min = toFixed(validMin);
    def.u.fd.valid_max = toFixed(validMax);
    def.u.fd.slider_min = toFixed(sliderMin);
    def.u.fd.slider_max = toFixed(sliderMax);
    def.u.fd.dephault = toFixed(defaultValue);
    def.u.fd.value = def.u.fd.dephault;
    def.u.fd.precision = static_cast<A_short>(precision);
    return commit(def, id, uniqueName);
}

// For a table entry with the percent flag AESource multiplies by 0.01 on reading, so its limits
// and default are given in percent: 100 is read as 1.0.
int AEBuilder::floatSlider(unsigned id, std::string uniqueName, const char* name, float validMin,
                           float validMax, float sliderMin, float sliderMax, float defaultValue,
                           int precision, short flags) {
    PF_ParamDef def = zeroed();
    def.param_type = PF_Param_FLOAT_SLIDER;
    copyName(def, name);
    def.u.fs_d.value = static_cast<PF_FpLong>(defaultValue);
    def.u.fs_d.valid_min = validMin;
    def.u.fs_d.valid_max = validMax;
    def.u.fs_d.slider_min = sliderMin;
    def.u.fs_d.slider_max = sliderMax;
    def.u.fs_d.dephault = defaultValue;
    def.u.fs_d.precision = static_cast<A_short>(precision);
    def.u.fs_d.display_flags = flags;
    return commit(def, id, uniqueName);
}

int AEBuilder::popup(unsigned id, std::string uniqueName, const char* name, const char* choices,
                     int defaultValue) {
    PF_ParamDef def = zeroed();
    def.param_type = PF_Param_POPUP;
    copyName(def, name);
    def.flags = PF_ParamFlag_CANNOT_TIME_VARY;
    def.u.pd.num_choices = static_cast<A_short>(choiceCount(choices));
    def.u.pd.u.namesptr = choices;
    // The table counts choices from 0, the host from 1.
    def.u.pd.value = static_cast<PF_ParamValue>(defaultValue + 1);
    def.u.pd.dephault = static_cast<A_short>(defaultValue + 1);
    return commit(def, id, uniqueName);
}

// The order of calls fixes the indices. With count at 1 the new parameter takes index 1, count and
// num_params become 2, and 1 is returned. Inserting a parameter earlier shifts the indices of
// those after it, which matters because AESource checks parameters out by index.
int AEBuilder::commit(PF_ParamDef& def, unsigned id, const std::string& uniqueName) {
    def.uu.id = static_cast<A_long>(id);
    in_data->inter.add_param(in_data->effect_ref, -1, &def);
    ++count;
    out_data->num_params = count;
    logger::log(logger::lvl::trace) << "[AEBuilder.cpp:" << __LINE__ << ":commit] Added parameter `"
                                    << def.name << "` with id #" << id << " and unique name `" << uniqueName
                                    << "`";
    return count - 1;
}

}  // namespace up
