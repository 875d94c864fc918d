// The "PF Effect UI Suite" (version 1): the options button's name is recorded. Premiere Pro does
// not serve it.
#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "SuiteFamily.h"

namespace aehost {
namespace {

extern "C" PF_Err setOptionsButtonName(PF_ProgPtr, const A_char* name) {
    Host& host = Host::current();
    host.throwIfAsked("PF_SetOptionsButtonName");
    std::lock_guard<std::mutex> guard(host.recordsMutex());
    host.records().optionsButtonNames.emplace_back(name != nullptr ? name : "");
    return PF_Err_NONE;
}

const PF_EffectUISuite1 kEffectUISuite = {setOptionsButtonName};

const SuiteFamily kEffectUIFamily("PF Effect UI Suite", [](Host& host) {
    if (host.app() != App::Premiere) {
        host.suites().add(kPFEffectUISuite, kPFEffectUISuiteVersion1, &kEffectUISuite);
    }
});

}  // namespace
}  // namespace aehost
