#pragma once
// The test host's custom-interface services: the "PF Effect Custom UI Suite" (version 1) and the
// four Drawbot suites, served from the DrawbotHost that is alive (drawbot/DrawbotHost.h), and
// `PanelEvent`, one event of the effect-controls window as After Effects sends it.
#include "AE_Effect.h"
#include "AE_EffectExtras.h"

namespace aehost {

class Host;

// An event for the effect's custom control: by default a draw event in the control area of the
// effect window over `area` (the control's rectangle in the panel's coordinates).
struct PanelEvent {
    explicit PanelEvent(PF_LRect area, PF_EventType type = PF_Event_DRAW, PF_EffectArea where = PF_EA_CONTROL,
                        PF_WindowType window = PF_Window_EFFECT);
    PanelEvent(const PanelEvent&) = delete;
    PanelEvent& operator=(const PanelEvent&) = delete;

    // Sends PF_Cmd_EVENT with this event; `extra.evt_out_flags` holds the plug-in's answer.
    PF_Err send(Host& host, PF_ParamIndex index = 1);

    PF_Context context{};
    PF_Context* contextP = &context;
    PF_EventExtra extra{};
};

}  // namespace aehost
