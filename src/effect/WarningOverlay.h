#pragma once
// The warning overlay drawn by the After Effects builds when a frame cannot be rendered.
//
// `applyWarningOverlay` works in place on an After Effects image in one of the three host
// formats ("argb" 8-bit, "ae16" 16-bit, "ae32" float): it multiplies red, green and blue of every
// pixel by 0.45, draws a dark plate with an accent band along its top near the centre and writes
// the lines on it in the 5x7 bitmap font, centred, each glyph with a one-pixel drop shadow. All
// drawing clips to the image; row padding is never touched. A null image, an unknown format,
// missing pixel data or no drawable text end the drawing silently. No pixel memory is allocated,
// no state is kept, and only the given image is written.
//
// The `SimpleWorld` form draws the same overlay (one drawing code for every layout) on an image of
// any `PixelFormat`: the OpenFX RGBA layouts in 8-bit, 16-bit (full range 0..65535), half and
// float, and the After Effects layouts. Half-float channels are dimmed in float and rounded back.
// Row 0 is drawn as the top row; for bottom-up images pass the last row and a negative stride.
// A format above 7 leaves the image untouched.
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "PixelFormat.h"
#include "Pixels.h"
#include "SimpleWorld.h"

namespace fringelux {

// The plate in image pixels; the corner may be negative (a plate larger than the image).
struct WarningPlateRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

void applyWarningOverlay(PF_LayerDef* world, int pixelFormat, const std::vector<std::string>& lines);
void applyWarningOverlay(const SimpleWorld& image, PixelFormat format, const std::vector<std::string>& lines);

// The plate for an image of width x height (all fields 0 when either is 0 or less).
WarningPlateRect warningPlateRect(int width, int height);

// Upper-cases each byte and replaces any byte without a glyph by a blank (same length).
std::string normalizeBitmapText(const std::string& text);

template <class T>
void drawWarningTextTyped(PF_LayerDef* world, const WarningPlateRect& plate,
                          const std::vector<std::string>& lines, const T& textColour, const T& shadowColour);

template <class T>
void drawGlyph5x7Typed(PF_LayerDef* world, int x, int y, int scale, char c, const T& colour);

extern template void drawWarningTextTyped<ae::Pix8>(PF_LayerDef*, const WarningPlateRect&,
                                                    const std::vector<std::string>&, const ae::Pix8&,
                                                    const ae::Pix8&);
extern template void drawWarningTextTyped<ae::Pix16>(PF_LayerDef*, const WarningPlateRect&,
                                                     const std::vector<std::string>&, const ae::Pix16&,
                                                     const ae::Pix16&);
extern template void drawWarningTextTyped<ae::Pix32>(PF_LayerDef*, const WarningPlateRect&,
                                                     const std::vector<std::string>&, const ae::Pix32&,
                                                     const ae::Pix32&);
extern template void drawGlyph5x7Typed<ae::Pix8>(PF_LayerDef*, int, int, int, char, const ae::Pix8&);
extern template void drawGlyph5x7Typed<ae::Pix16>(PF_LayerDef*, int, int, int, char, const ae::Pix16&);
extern template void drawGlyph5x7Typed<ae::Pix32>(PF_LayerDef*, int, int, int, char, const ae::Pix32&);

}  // namespace fringelux
