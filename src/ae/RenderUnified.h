#pragma once
// `RenderUnified`: the common body of the frame commands.
//
// It reads the parameters into a zero-filled uniform block through `up::AESource`, describes
// both layers to the effect core and renders the frame. When the core fails (frame beyond the
// device limits, engine not started, conversion or GPU failure) it draws the fallback instead: a
// "[Fringelux] Render fallback: ..." warn line, the output cleared and overlaid with a copy of the
// input at its origin, dimmed under the warning plate. The result is always PF_Err_NONE: the
// outcome shows in the image. `format` is the host's four-character pixel-format code: ARGB128,
// ARGB64 and ARGB32 map to their core layouts; any other code renders as 8-bit, and its fallback
// neither copies nor dims. Layers with bottom-up rows (negative row bytes) are rendered through a
// top-down copy, so the core only ever walks rows forwards; rows shorter than their pixels are
// refused by the core and never touched by the fallback. Safe on several render threads at once.
#include <cstddef>

#include "AE_Effect.h"
#include "PixelFormat.h"

// The core layout and the fallback's bytes per pixel (0: no copy) of a host format code.
struct AEFormatInfo {
    PixelFormat pixelFormat;
    std::size_t fallbackBytes;
};
AEFormatInfo aeFormatInfo(PF_PixelFormat format);

PF_Err RenderUnified(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* input, PF_LayerDef* output,
                     int format);
