/*
 * Registers the custom interface and Drawbot tables with each host through a namespace-scope
 * registrar, and builds the events that make an effect use them. While handling an event sent by
 * PanelEvent, the effect can pass the event's context to the drawing-reference call, which goes on
 * to DrawbotHost.
 */
#include "PanelServices.h"

#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "DrawbotHost.h"
#include "SuiteFamily.h"

namespace aehost {

namespace {

extern "C" PF_Err panelGetDrawingReference(const PF_ContextH context, DRAWBOT_DrawRef* reference) {
    Host::current().throwIfAsked("PF_GetDrawingReference");
    return DrawbotHost::getDrawingReference(context, reference);
}

const PF_EffectCustomUISuite1 kCustomUISuite = {panelGetDrawingReference};

const SuiteFamily kPanelFamily("Custom UI and Drawbot", [](Host& host) {
    host.suites().add(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, &kCustomUISuite);
    host.suites().add(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, DrawbotHost::drawSuite());
    host.suites().add(kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, DrawbotHost::supplierSuite());
    host.suites().add(kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, DrawbotHost::surfaceSuite());
    host.suites().add(kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, DrawbotHost::pathSuite());
});

}  // namespace

PanelEvent::PanelEvent(PF_LRect area, PF_EventType type, PF_EffectArea where, PF_WindowType window) {
    context.magic = 0x43545854;  // any non-zero tag
    context.w_type = window;
    // contextH is a pointer to a pointer. Both levels lie inside this object, so it must stay in
    // place and alive while the event is handled, and a copy would point into the original.
    extra.contextH = &contextP;
    extra.e_type = type;
    extra.effect_win.area = where;
    extra.effect_win.current_frame = area;
}

// Only the index is written here; other fields of extra keep what an earlier send left in them.
PF_Err PanelEvent::send(Host& host, PF_ParamIndex index) {
    extra.effect_win.index = index;
    return host.command(PF_Cmd_EVENT, &extra);
}

}  // namespace aehost
