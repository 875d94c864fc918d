#pragma once
// The interaction callbacks the test host hands over in in_data->inter, and what they record.
//
// add_param copies every definition byte for byte (with the texts its pointers name, read while
// they are valid) and appends it at the next index from 1 (index 0 is the input layer);
// register_ui records each registration. Frame-time callbacks (checkout_param, checkin_param, ...)
// are installed by their own files through `table()`; a slot nobody installed stays NULL. Every
// callback first calls `Host::throwIfAsked` with its own name, so a test can make it throw.
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "AE_Effect.h"

namespace aehost {

struct RecordedParam {
    PF_ParamIndex requestedIndex = 0;  // what the plug-in passed (-1: append)
    PF_ParamIndex index = 0;           // where the host put it
    int setup = 0;                     // which parameter set-up (1, 2, ...) added it
    std::array<unsigned char, sizeof(PF_ParamDef)> bytes{};
    std::string namesText;  // the popup choices or the button caption behind the pointer

    PF_ParamDef def() const;
};

class Interaction {
public:
    Interaction();

    // The table given to the plug-in; callback files may set further slots in it.
    PF_InteractCallbacks& table() { return table_; }

    std::vector<RecordedParam> addedParams() const;
    std::vector<PF_CustomUIInfo> registeredUIs() const;
    // A parameter set-up starts: indices count from 1 again.
    void beginParamsSetup();

    // Called by the C callbacks.
    PF_Err addParam(PF_ParamIndex index, const PF_ParamDef* def);
    PF_Err registerUI(const PF_CustomUIInfo* info);

private:
    mutable std::mutex mutex_;
    PF_InteractCallbacks table_;
    std::vector<RecordedParam> params_;
    int setup_ = 0;
    PF_ParamIndex nextIndex_ = 1;
    std::vector<PF_CustomUIInfo> uis_;
};

}  // namespace aehost
