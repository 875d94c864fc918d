#include "DrawbotWrappers.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "AE_SuiteUtils.h"
#include "ErrorNames.h"

using fringelux::ae::logHostResult;

namespace ui {

namespace {

// ReleaseObject takes the general object reference, so the typed references are cast to it; the
// pointer itself does not change.
template <class Ref>
DRAWBOT_ObjectRef objectOf(Ref ref) {
    return reinterpret_cast<DRAWBOT_ObjectRef>(ref);
}

[[noreturn]] void invalidUtf8() {
    throw std::range_error("stringToUTF16Char: text is not valid UTF-8");
}

}  // namespace

DrawbotSuites::DrawbotSuites(PF_InData* in_data, PF_OutData* out_data)
    : in_data_(in_data), out_data_(out_data) {
    result = logHostResult(AEFX_AcquireDrawbotSuites(in_data_, out_data_, &suites));
}

DrawbotSuites::~DrawbotSuites() {
    release();
}

PF_Err DrawbotSuites::release() {
    // In the order of acquisition; each member is emptied as it goes back, so none goes twice.
    PF_Err err = PF_Err_NONE;
    const auto giveBack = [&](auto*& table, const char* name, int version) {
        if (table == nullptr) {
            return;
        }
        table = nullptr;
        const PF_Err released = AEFX_ReleaseSuite(in_data_, out_data_, name, version, nullptr);
        if (err == PF_Err_NONE) {
            err = released;
        }
    };
    giveBack(suites.drawbot_suiteP, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1);
    giveBack(suites.supplier_suiteP, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1);
    giveBack(suites.surface_suiteP, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2);
    giveBack(suites.path_suiteP, kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1);
    return err;
}

ColoredBrush::ColoredBrush(DRAWBOT_Suites& drawbotSuites, DRAWBOT_SupplierRef supplierRef,
                           DRAWBOT_ColorRGBA colour)
    : color(colour), supplier(supplierRef), suites(drawbotSuites) {
    result = logHostResult(suites.supplier_suiteP->NewBrush(supplier, &color, &brush));
}

ColoredBrush::~ColoredBrush() {
    if (result == PF_Err_NONE && brush != nullptr) {
        result = logHostResult(suites.supplier_suiteP->ReleaseObject(objectOf(brush)));
    }
}

Path::Path(DRAWBOT_Suites& drawbotSuites, DRAWBOT_SupplierRef supplierRef, DRAWBOT_SurfaceRef surfaceRef)
    : suites(drawbotSuites), surface(surfaceRef), supplier(supplierRef) {
    result = logHostResult(suites.supplier_suiteP->NewPath(supplier, &path));
}

Path::~Path() {
    if (path != nullptr && result == PF_Err_NONE) {
        result = logHostResult(suites.supplier_suiteP->ReleaseObject(objectOf(path)));
    }
}

PF_Err Path::DrawBox(ColoredBrush& brush, DRAWBOT_RectF32 rect) {
    if (result != PF_Err_NONE || path == nullptr) {
        return result;  // no path to fill (its creation failure is logged already)
    }
    // A failed release or creation here leaves result non-zero, so later calls stop at the first
    // check and the destructor releases nothing.
    if (holdsShape_) {
        // A filled path keeps its rectangle: start over with an empty one.
        result = logHostResult(suites.supplier_suiteP->ReleaseObject(objectOf(path)));
        path = nullptr;
        if (result == PF_Err_NONE) {
            result = logHostResult(suites.supplier_suiteP->NewPath(supplier, &path));
        }
        if (result != PF_Err_NONE) {
            return result;
        }
    }
    if (brush.result != PF_Err_NONE) {
        return brush.result;  // nothing to fill with (logged when the brush was made)
    }
    // Set before AddRect, so a path whose AddRect failed is also replaced on the next call instead
    // of being reused.
    holdsShape_ = true;
    PF_Err err = logHostResult(suites.path_suiteP->AddRect(path, &rect));
    if (err == PF_Err_NONE) {
        err = logHostResult(
            suites.surface_suiteP->FillPath(surface, brush.brush, path, kDRAWBOT_FillType_Winding));
    }
    // A drawing error is returned but not stored in result: a non-zero result would make the
    // destructor skip the release and later calls return early.
    return err;
}

Font::Font(DRAWBOT_Suites& drawbotSuites, DRAWBOT_SupplierRef supplier, DRAWBOT_ColorRGBA colour,
           float fontSize)
    : size(fontSize), color(colour), suites(drawbotSuites) {
    // Only an exact 0 asks for the default; the supplier's value then overwrites size, so the
    // field holds the size the font is made with.
    if (size == 0.0f) {
        result = logHostResult(suites.supplier_suiteP->GetDefaultFontSize(supplier, &size));
    }
    if (result == PF_Err_NONE) {
        result = logHostResult(suites.supplier_suiteP->NewDefaultFont(supplier, size, &font));
    }
    if (result == PF_Err_NONE) {
        result = logHostResult(suites.supplier_suiteP->NewBrush(supplier, &color, &brush));
    }
}

// Goes by the two references and not by result, since the font can exist although making the brush
// failed.
Font::~Font() {
    PF_Err err = PF_Err_NONE;
    if (brush != nullptr) {
        err = logHostResult(suites.supplier_suiteP->ReleaseObject(objectOf(brush)));
    }
    if (err == PF_Err_NONE && font != nullptr) {
        err = logHostResult(suites.supplier_suiteP->ReleaseObject(objectOf(font)));
    }
    result = err;
}

DRAWBOT_UTF16Char* stringToUTF16Char(const std::string& text) {
    std::vector<DRAWBOT_UTF16Char> units;
    units.reserve(text.size() + 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = bytes[i];
        std::uint32_t codePoint = 0;
        std::size_t length = 0;
        // Smallest code point that needs this many bytes. It rejects overlong forms: C0 80 decodes
        // to 0, which is below 0x80, and throws.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            codePoint = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            codePoint = lead & 0x1Fu;
            length = 2;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            codePoint = lead & 0x0Fu;
            length = 3;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            codePoint = lead & 0x07u;
            length = 4;
            minimum = 0x10000;
        } else {
            invalidUtf8();
        }
        // i is below n here, so n - i cannot wrap, and the check keeps the loop below inside the
        // text.
        if (length > n - i) {
            invalidUtf8();
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                invalidUtf8();
            }
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3Fu);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            invalidUtf8();
        }
        // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // whose upper part 0x3D gives 0xD83D and whose low ten bits 0x200 give 0xDE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            units.push_back(static_cast<DRAWBOT_UTF16Char>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<DRAWBOT_UTF16Char>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            units.push_back(static_cast<DRAWBOT_UTF16Char>(codePoint));
        }
        i += length;
    }
    // Allocated only after the whole text has been checked, so invalid text throws with nothing to
    // free; empty text gives just the terminator.
    auto* out = new DRAWBOT_UTF16Char[units.size() + 1];
    for (std::size_t i = 0; i < units.size(); ++i) {
        out[i] = units[i];
    }
    out[units.size()] = 0;
    return out;
}

}  // namespace ui
