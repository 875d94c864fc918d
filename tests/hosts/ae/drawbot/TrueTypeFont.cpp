/*
 * Reads a whole font file into memory and turns text into either a width or antialiased pixels
 * blended into a Canvas. Measuring and drawing walk the code points with the same scale, advances
 * and kerning, so a change to one must be made to the other or measured widths stop matching drawn
 * text. The two free functions convert zero-terminated UTF-16 to the code points these methods
 * take, and code points to UTF-8.
 */
#include "TrueTypeFont.h"

// stb_truetype is compiled into this unit only (static functions), so it meets no other copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace aehost {

struct TrueTypeFont::Impl {
    // stbtt_fontinfo keeps a pointer into these bytes instead of a copy, so they must stay
    // unchanged for as long as info is used.
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

TrueTypeFont::TrueTypeFont(const std::string& path) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(path, std::ios::binary);
    impl_->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened also ends up as empty bytes, so this one test covers both
    // cases, and it comes first to keep stb from reading an empty buffer.
    if (impl_->bytes.empty() || stbtt_InitFont(&impl_->info, impl_->bytes.data(),
                                               stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0)) == 0) {
        throw std::runtime_error("cannot read the font " + path);
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
TrueTypeFont::~TrueTypeFont() = default;

std::string TrueTypeFont::defaultPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

float TrueTypeFont::measure(const std::u32string& text, float size) const {
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(text[i]), &advance, &bearing);
        width += static_cast<float>(advance) * scale;
        // Kerning belongs to a pair, so the last code point adds only its advance, and empty text
        // measures 0.
        if (i + 1 < text.size()) {
            width += static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(text[i]),
                                                                      static_cast<int>(text[i + 1]))) *
                     scale;
        }
    }
    return width;
}

void TrueTypeFont::draw(Canvas& canvas, const std::u32string& text, float x, float y, float size,
                        Rgba colour) const {
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
    const int baseline = static_cast<int>(std::lround(y));
    float pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int codePoint = static_cast<int>(text[i]);
        // The pen keeps its fraction: at 7.25 the glyph is rasterised 0.25 to the right and placed
        // from column 7. floor, unlike a cast, keeps the shift in 0 to 1 for a negative pen too:
        // -0.25 gives -1 and 0.75.
        const float whole = std::floor(pen);
        const float shift = pen - whole;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(&impl_->info, scale, scale, shift, 0.0f,
                                                                 codePoint, &w, &h, &xoff, &yoff);
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                const float coverage = static_cast<float>(bitmap[row * w + col]) / 255.0f;
                // The offsets run from the pen and baseline to the bitmap's top-left corner; yoff
                // is negative for ink above the baseline, as rows grow downwards.
                canvas.blend(static_cast<int>(whole) + xoff + col, baseline + yoff + row, colour, coverage);
            }
        }
        stbtt_FreeBitmap(bitmap, nullptr);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, codePoint, &advance, &bearing);
        pen += static_cast<float>(advance) * scale;
        if (i + 1 < text.size()) {
            pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, codePoint,
                                                                    static_cast<int>(text[i + 1]))) *
                   scale;
        }
    }
}

std::u32string codePointsFromUtf16(const std::uint16_t* units) {
    std::u32string out;
    if (units == nullptr) {
        return out;
    }
    for (std::size_t i = 0; units[i] != 0; ++i) {
        const char32_t u = units[i];
        // Reading units[i + 1] stays within the string: units[i] is not the terminator, so the
        // next unit is at worst the zero, which fails the range test.
        if (u >= 0xD800 && u <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

std::string utf8FromCodePoints(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Example: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace aehost
