#pragma once
// A TrueType font for the test host's text drawing, read with stb_truetype from a font file of
// the system (DejaVu Sans from Debian's fonts-dejavu-core by default). Sizes are em sizes in
// canvas pixels (one point is one pixel, as on a screen at 100 %).
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"

namespace aehost {

class TrueTypeFont {
public:
    // Throws std::runtime_error when the file cannot be read or is not a font.
    explicit TrueTypeFont(const std::string& path = defaultPath());
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    static std::string defaultPath();

    // Width in pixels of the text at `size` (advances and kerning).
    float measure(const std::u32string& text, float size) const;
    // Draws the text with its baseline starting at (x, y) in `colour`.
    void draw(Canvas& canvas, const std::u32string& text, float x, float y, float size, Rgba colour) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// UTF-16 code units (zero-terminated) to code points; an unpaired surrogate becomes U+FFFD.
std::u32string codePointsFromUtf16(const std::uint16_t* units);
// Code points to UTF-8.
std::string utf8FromCodePoints(const std::u32string& text);

}  // namespace aehost
