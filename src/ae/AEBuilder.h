#pragma once
// `up::AEBuilder`: registers the parameter table with After Effects during parameter set-up.
//
// Each operation starts from an all-zero PF_ParamDef, fills the fields of its kind, hands it to the
// host's add_param callback (index -1, append) and returns the index the parameter takes: `count`
// starts at 1 (index 0 is the input layer) and out_data->num_params follows it. Host results are
// not examined. Names are cut to 31 characters. `custom` also registers the custom interface with
// the host, once per process.
#include <string>

#include "AE_Effect.h"

namespace up {

struct AEBuilder {
    PF_InData* in_data;
    PF_OutData* out_data;
    int count;

    int custom(unsigned id, const char* name, int width, int height);
    int button(unsigned id, std::string uniqueName, const char* name, const char* label);
    int intSlider(unsigned id, std::string uniqueName, const char* name, int validMin, int validMax,
                  int sliderMin, int sliderMax, unsigned defaultValue);
    int fixedSlider(unsigned id, std::string uniqueName, const char* name, float validMin, float validMax,
                    float sliderMin, float sliderMax, float defaultValue, float divisor, int precision);
    int floatSlider(unsigned id, std::string uniqueName, const char* name, float validMin, float validMax,
                    float sliderMin, float sliderMax, float defaultValue, int precision, short flags);
    int popup(unsigned id, std::string uniqueName, const char* name, const char* choices, int defaultValue);

    // The common last step: id, add_param, count and num_params, the trace line; the new index.
    int commit(PF_ParamDef& def, unsigned id, const std::string& uniqueName);

    // Registers the custom interface (effect-window events) the first time it is called.
    static void registerCustomUI(PF_InData* in_data);
};

}  // namespace up
