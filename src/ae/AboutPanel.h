#pragma once
// The About panel in the effect controls: the About image on a dark box, a "GPU:" line with the
// engine's adapter text (or "Not initialized" in red) and, after a frame had a problem, a
// "Render:" line with the engine's render warning (at most 160 characters shown).
//
// `DrawEvent` draws it with the host's Drawbot suites on a draw event in the control area and
// marks the event handled only when every host call succeeded. Steps that depend on earlier ones
// stop at the first failure; unlocking, releasing and the wrappers' clean-up always run, also
// when an exception (a warning that is not valid UTF-8) leaves the function, so every Drawbot
// object and suite it acquired is given back. Without an About image (set-up could not load it)
// the box spans the control area and the text starts at its top. Runs on the host's interface
// thread; the render warning is copied under the engine's lock.
#include <cstddef>
#include <string>

#include "AE_Effect.h"
#include "AE_EffectExtras.h"

PF_Err DrawEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                 PF_EventExtra* extra);

namespace ui {

// The warning as the panel shows it: longer than 160 bytes becomes its first 157 bytes (never
// splitting a UTF-8 sequence) followed by "...".
std::string panelWarningText(const std::string& warning);

}  // namespace ui
