#pragma once
// A suite that AEFX_SuiteScoper took with a zero result but no table is as missing as one the
// host refused. `requireSuite` answers it as the scoper answers a refusal: the display flag and
// "Not able to acquire AEFX Suite." in out_data (when given), then the integer 13
// (A_Err_MISSING_SUITE). The scoper itself still releases what the host counted as acquired.
#include "AE_SuiteUtils.h"

namespace fringelux::ae {

template <class Scoper>
void requireSuite(PF_InData* in_data, PF_OutData* out_data, const Scoper& suite) {
    if (suite.get() == nullptr) {
        if (out_data != nullptr) {
            aefx_detail::reportSuiteError(in_data, out_data, kAEFXAcquireSuiteError);
        }
        throw static_cast<A_long>(A_Err_MISSING_SUITE);
    }
}

}  // namespace fringelux::ae
