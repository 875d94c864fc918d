// The "AEGP Utility Suite" (version 7, the table AEGP_UtilitySuite3): AEGP_RegisterWithAEGP hands
// out plug-in ids from 42 up, or fails with the result a test chose (writing no id). The other
// slots answer without doing anything. Premiere Pro does not serve it.
#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "SuiteFamily.h"

namespace aehost {
namespace {

// Keeps the name of each registration before the outcome is known, so a refused one still shows up
// in the records. A null name is kept as an empty string.
extern "C" A_Err registerWithAEGP(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id) {
    Host& host = Host::current();
    // Comes before the lock and the record: if it throws, no registration is noted and no id is
    // used up.
    host.throwIfAsked("AEGP_RegisterWithAEGP");
    {
        std::lock_guard<std::mutex> guard(host.recordsMutex());
        host.records().aegpRegistrations.emplace_back(name != nullptr ? name : "");
    }
    const A_Err result = host.aegpRegistrationResult();
    // An id is drawn only when the call succeeds and the caller gave a place for it, so failures
    // leave no gap in the numbering.
    if (result == A_Err_NONE && id != nullptr) {
        *id = host.nextAegpPluginId();
    }
    return result;
}

// The entries fill the table by position, so their order must match the struct. Slots that would
// have to fill in a colour or a ratio return A_Err_GENERIC and leave the output untouched, so a
// caller cannot take stale memory for an answer.
const AEGP_UtilitySuite3 kUtilitySuite = {
    [](AEGP_PluginID, const A_char*) -> A_Err { return A_Err_NONE; },
    [](A_short*, A_short*) -> A_Err { return A_Err_GENERIC; },
    [](A_short*, A_short*) -> A_Err { return A_Err_GENERIC; },
    [](AEGP_ErrReportState*) -> A_Err { return A_Err_NONE; },
    [](A_Boolean, AEGP_ErrReportState*) -> A_Err { return A_Err_NONE; },
    [](const A_char*) -> A_Err { return A_Err_NONE; },
    []() -> A_Err { return A_Err_NONE; },
    registerWithAEGP,
    [](void*) -> A_Err { return A_Err_GENERIC; },
    [](A_Boolean) -> A_Err { return A_Err_NONE; },
    [](AEGP_ColorVal*) -> A_Err { return A_Err_GENERIC; },
    [](AEGP_ColorVal*) -> A_Err { return A_Err_GENERIC; },
    [](const AEGP_ColorVal*) -> A_Err { return A_Err_NONE; },
    [](const AEGP_ColorVal*) -> A_Err { return A_Err_NONE; },
    [](A_Boolean*, AEGP_ColorVal*) -> A_Err { return A_Err_GENERIC; },
    [](A_Boolean*, AEGP_ColorVal*) -> A_Err { return A_Err_GENERIC; },
    [](const AEGP_ColorVal*) -> A_Err { return A_Err_NONE; },
    [](const AEGP_ColorVal*) -> A_Err { return A_Err_NONE; },
    [](A_Boolean*) -> A_Err { return A_Err_GENERIC; },
    [](A_FpLong, A_Ratio*) -> A_Err { return A_Err_GENERIC; },
    [](A_Ratio, A_FpLong*) -> A_Err { return A_Err_GENERIC; },
    []() -> A_Err { return A_Err_NONE; },
    [](A_Boolean* suppressed) -> A_Err {
        // A null pointer is tolerated and still reports success.
        if (suppressed != nullptr) {
            *suppressed = 1;
        }
        return A_Err_NONE;
    },
    [](const A_char*) -> A_Err { return A_Err_NONE; },
    [](const A_char*, const A_char*, const A_char*) -> A_Err { return A_Err_NONE; },
};

const SuiteFamily kUtilityFamily("AEGP Utility Suite", [](Host& host) {
    if (host.app() != App::Premiere) {
        host.suites().add(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3, &kUtilitySuite);
    }
});

}  // namespace
}  // namespace aehost
