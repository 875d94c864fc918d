// The test host's interaction callbacks: parameter registration and the custom interface.
#include "Interaction.h"

#include <cstring>

#include "AeHost.h"

namespace aehost {
namespace {

// The first argument is ignored: the host is found through Host::current(), so one must be current
// whenever the effect calls back.
extern "C" PF_Err addParamCallback(PF_ProgPtr, PF_ParamIndex index, PF_ParamDefPtr def) {
    Host::current().throwIfAsked("add_param");
    return Host::current().interaction().addParam(index, def);
}

extern "C" PF_Err registerUICallback(PF_ProgPtr, PF_CustomUIInfo* info) {
    Host::current().throwIfAsked("register_ui");
    return Host::current().interaction().registerUI(info);
}

// Answers no error without consulting the host, so the effect is not told to stop.
extern "C" PF_Err abortCallback(PF_ProgPtr) {
    return PF_Err_NONE;
}

extern "C" PF_Err progressCallback(PF_ProgPtr, A_long, A_long) {
    return PF_Err_NONE;
}

}  // namespace

PF_ParamDef RecordedParam::def() const {
    // Copying gives a properly typed and aligned object from the raw bytes. Pointers inside it are
    // the ones the plug-in passed and may no longer be valid; read namesText instead.
    PF_ParamDef copy;
    std::memcpy(&copy, bytes.data(), sizeof(copy));
    return copy;
}

Interaction::Interaction() {
    std::memset(&table_, 0, sizeof(table_));
    table_.add_param = addParamCallback;
    table_.register_ui = registerUICallback;
    table_.abort = abortCallback;
    table_.progress = progressCallback;
}

PF_Err Interaction::addParam(PF_ParamIndex index, const PF_ParamDef* def) {
    if (def == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    RecordedParam recorded;
    recorded.requestedIndex = index;
    // The requested index is only recorded and does not choose the place: a first call with -1 is
    // stored with requestedIndex -1 and index 1.
    recorded.index = nextIndex_++;
    recorded.setup = setup_;
    std::memcpy(recorded.bytes.data(), def, sizeof(PF_ParamDef));
    const char* names = nullptr;
    // The text pointer sits in a union, so it may be read only after the type shows which member
    // is in use.
    if (def->param_type == PF_Param_POPUP) {
        names = def->u.pd.u.namesptr;
    } else if (def->param_type == PF_Param_BUTTON) {
        names = def->u.button_d.u.namesptr;
    }
    if (names != nullptr) {
        recorded.namesText = names;
    }
    params_.push_back(recorded);
    return PF_Err_NONE;
}

PF_Err Interaction::registerUI(const PF_CustomUIInfo* info) {
    if (info == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    uis_.push_back(*info);
    return PF_Err_NONE;
}

std::vector<RecordedParam> Interaction::addedParams() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return params_;
}

std::vector<PF_CustomUIInfo> Interaction::registeredUIs() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return uis_;
}

void Interaction::beginParamsSetup() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Earlier records stay in params_. After a second set-up the same index can occur twice, told
    // apart by setup.
    ++setup_;
    nextIndex_ = 1;
}

}  // namespace aehost
