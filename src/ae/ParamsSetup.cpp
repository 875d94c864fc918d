// Parameter set-up and the parameter-interface update.
#include "AEBuilder.h"
#include "AE_SuiteUtils.h"
#include "Commands.h"
#include "PluginManager.h"

namespace fringelux::ae {

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    up::AEBuilder builder{in_data, out_data, 1};
    out_data->num_params = 1;  // the input layer
    // Entries must register in table order: parameterIdAt maps host index i back to the entry at
    // position i - 1.
    PluginManager::kParams.build(builder);
    return PF_Err_NONE;
}

// Changes no parameter or output field; it only locks and unlocks the global data handle as a
// balanced pair.
PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_LayerDef*) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    suites.HandleSuite1()->host_lock_handle(in_data->global_data);
    suites.HandleSuite1()->host_unlock_handle(in_data->global_data);
    return PF_Err_NONE;
}

}  // namespace fringelux::ae
