#pragma once
// Small owners of the Drawbot objects the About panel draws with, and the text conversion its
// DrawString calls need.
//
// Each wrapper creates its objects through the supplier in its constructor and releases exactly
// the objects it created in its destructor; every host result goes through the adapter's rule
// (anything but 0 and 517 is logged) and the last one is kept in `result`.
// - `ColoredBrush`: one brush of a colour; released only when it was created (`result` 0).
// - `Path`: one path for `DrawBox`, which fills it with a rectangle and nothing else: a path that
//   already held a rectangle is released and replaced first. Released when it exists.
// - `Font`: the host's default font at `size` (the supplier's default size when 0) and a brush of
//   its colour; each step runs only after the previous one succeeded. The destructor releases the
//   brush and then, only when that release succeeded, the font.
// - `DrawbotSuites`: the four Drawbot suites for one event, acquired with
//   AEFX_AcquireDrawbotSuites (its result, logged, in `result`). `release` gives back exactly the
//   suites that were acquired, once (the host sees no release of a suite it refused); the
//   destructor releases whatever is still held.
// `stringToUTF16Char` converts strict UTF-8 into a new zero-terminated array of UTF-16 units that
// the caller releases with delete[]; text that is not valid UTF-8 throws std::range_error.
#include <string>

#include "AE_Drawbot.h"
#include "AE_Effect.h"

namespace ui {

class DrawbotSuites {
public:
    DrawbotSuites(PF_InData* in_data, PF_OutData* out_data);
    ~DrawbotSuites();
    DrawbotSuites(const DrawbotSuites&) = delete;
    DrawbotSuites& operator=(const DrawbotSuites&) = delete;

    // The first failed release (0 when all went back or nothing was held).
    PF_Err release();

    PF_Err result = PF_Err_NONE;
    DRAWBOT_Suites suites{};

private:
    PF_InData* in_data_;
    PF_OutData* out_data_;
};

class ColoredBrush {
public:
    ColoredBrush(DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, DRAWBOT_ColorRGBA color);
    ~ColoredBrush();
    ColoredBrush(const ColoredBrush&) = delete;
    ColoredBrush& operator=(const ColoredBrush&) = delete;

    PF_Err result = PF_Err_NONE;
    DRAWBOT_ColorRGBA color;
    DRAWBOT_SupplierRef supplier;
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_Suites suites;
};

class Path {
public:
    Path(DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, DRAWBOT_SurfaceRef surface);
    ~Path();
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    // Fills `rect` on the surface with the brush (winding rule); the last host result.
    PF_Err DrawBox(ColoredBrush& brush, DRAWBOT_RectF32 rect);

    PF_Err result = PF_Err_NONE;
    DRAWBOT_PathRef path = nullptr;
    DRAWBOT_Suites& suites;
    DRAWBOT_SurfaceRef surface;
    DRAWBOT_SupplierRef supplier;

private:
    bool holdsShape_ = false;
};

class Font {
public:
    Font(DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, DRAWBOT_ColorRGBA color, float size);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    PF_Err result = PF_Err_NONE;
    float size;
    DRAWBOT_ColorRGBA color;
    DRAWBOT_FontRef font = nullptr;
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_Suites& suites;
};

DRAWBOT_UTF16Char* stringToUTF16Char(const std::string& text);

}  // namespace ui
