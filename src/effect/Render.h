#pragma once
// `fringelux::Render`: renders one frame of the effect on the GPU engine.
//
// It checks the frame against the device limits, converts the input (in `format`) to the
// half-float RGBA layout, runs the chromatic-aberration pass, reads the result back and writes
// it into `out` in the same format, at the input's origin when that is not (0, 0) or the sizes
// differ (only the overlap is written). Returns 0 when the output was written or nothing had to
// be written, 1 on any failure; each failure is logged at err level. It never starts the engine.
// A refused or failed frame stores a text in the engine's render warning; a written frame
// empties it. `uniforms` must hold the parameter values; `resolution` and `pix_size` are written
// here, and a `samples` above the table's largest Samples is lowered to it.
// Safe to call from several threads at once: every call holds its own textures, staging
// buffer and host arrays for the frame's duration, taken from the engine's pool where an earlier
// frame of the same size left them (see frame_resources.h), its own uniform buffer and sampler,
// and shares the engine's device and queue and its compiled pipeline (built by the first frame,
// see pipeline_cache.h). Exceptions outside the standard exception family pass through.
#include "FringeluxUniforms.h"
#include "PixelFormat.h"
#include "SimpleWorld.h"

namespace fringelux {

int Render(SimpleWorld* in, SimpleWorld* out, PixelFormat format, FringeluxUniforms* uniforms);

}  // namespace fringelux
