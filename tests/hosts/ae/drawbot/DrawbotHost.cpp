// The Drawbot suite functions of the test host. Recorded numbers per function:
//   NewPen: width; NewDefaultFont: size; GetDefaultFontSize: the size returned;
//   NewImageFromBuffer: width, height, row bytes, layout;
//   AddRect / PaintRect: left, top, width, height; MoveTo / LineTo: x, y;
//   FillPath: the path's bounding box (left, top, width, height) and the fill type;
//   DrawString: origin x, y, font size, alignment, truncation, truncation width;
//   DrawImage: origin x, y, opacity, image width, height.
#include "DrawbotHost.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace aehost {

namespace {

// The one live host. Suite functions are plain C functions with no instance argument, so they
// reach their host through this pointer; gCurrentMutex guards it.
DrawbotHost* gCurrent = nullptr;
std::mutex gCurrentMutex;

// The supplier and surface references handed out: addresses of two tokens, never dereferenced.
char gSupplierToken;
// Each token has an address of its own, so one kind of reference never compares equal to another.
char gSurfaceToken;
char gDrawToken;

DRAWBOT_SupplierRef supplierRef() {
    return reinterpret_cast<DRAWBOT_SupplierRef>(&gSupplierToken);
}
DRAWBOT_SurfaceRef surfaceRef() {
    return reinterpret_cast<DRAWBOT_SurfaceRef>(&gSurfaceToken);
}

// Null gives transparent black, so NewPen and NewBrush can record the colour before they refuse a
// null one.
Rgba colourOf(const DRAWBOT_ColorRGBA* c) {
    return c != nullptr ? Rgba{c->red, c->green, c->blue, c->alpha} : Rgba{};
}

// Runs one suite call: finds the live host, takes its lock, applies an injected failure and
// records the call with the result `body` returns (body fills the record's details).
template <class Body>
SPErr serve(const char* function, Body body) {
    DrawbotHost* host = DrawbotHost::current();
    if (host == nullptr) {
        return kSPBadParameterError;
    }
    // Held while body runs. Bodies may therefore use only the host members that take no lock, such
    // as live, adopt, retain and release; calling one that locks, such as calls or created, would
    // deadlock.
    std::lock_guard<std::mutex> guard(host->lock());
    DrawbotCall call;
    call.function = function;
    // The injected failure is looked up before body, so a call made to fail changes nothing, and
    // its record holds just the function name and the error.
    call.result = host->injected(function);
    if (call.result == 0) {
        call.result = body(*host, call);
    }
    // Copied out first, because the record is moved away on the next line.
    const SPErr result = call.result;
    host->record(std::move(call));
    return result;
}

// A reference is simply the object's address. It is turned back into an object by looking it up in
// the host, not by trusting the pointer.
template <class Ref>
Ref refOf(DrawbotHost::Object* object) {
    return reinterpret_cast<Ref>(object);
}

// Makes a pen, brush, font or empty path owned by the host. `out` points to the caller's
// reference, whatever its type, and is filled with the object's address. A null `out` is refused
// before anything is made, so the created counts stay right.
SPErr createObject(DrawbotHost& host, DrawbotKind kind, Rgba colour, float size, void* out) {
    if (out == nullptr) {
        return kSPBadParameterError;
    }
    auto object = std::make_unique<DrawbotHost::Object>();
    object->kind = kind;
    object->colour = colour;
    object->size = size;
    *static_cast<DrawbotHost::Object**>(out) = host.adopt(std::move(object));
    return 0;
}

// Bytes per pixel and the channel offsets (r, g, b, a; -1 = none) of an image layout.
struct LayoutInfo {
    int bytes;
    int r, g, b, a;
    // True when the colour bytes are already multiplied by alpha. NewImageFromBuffer then divides
    // it out, because the canvas blends straight alpha.
    bool premultiplied;
};
// Returns false for an unknown layout and leaves info as it was.
bool layoutInfo(DRAWBOT_PixelLayout layout, LayoutInfo& info) {
    switch (layout) {
        case kDRAWBOT_PixelLayout_24RGB:
            info = {3, 0, 1, 2, -1, false};
            return true;
        case kDRAWBOT_PixelLayout_24BGR:
            info = {3, 2, 1, 0, -1, false};
            return true;
        // The 32-bit names run from the highest byte offset to the lowest, unlike the 24-bit ones.
        // Here red is at offset 2, blue at 0, and the byte at offset 3 is ignored.
        case kDRAWBOT_PixelLayout_32RGB:
            info = {4, 2, 1, 0, -1, false};
            return true;
        case kDRAWBOT_PixelLayout_32BGR:
            info = {4, 0, 1, 2, -1, false};
            return true;
        case kDRAWBOT_PixelLayout_32ARGB_Straight:
            info = {4, 2, 1, 0, 3, false};
            return true;
        case kDRAWBOT_PixelLayout_32ARGB_Premul:
            info = {4, 2, 1, 0, 3, true};
            return true;
        // By the same rule blue is at offset 3 and alpha at offset 0.
        case kDRAWBOT_PixelLayout_32BGRA_Straight:
            info = {4, 1, 2, 3, 0, false};
            return true;
        case kDRAWBOT_PixelLayout_32BGRA_Premul:
            info = {4, 1, 2, 3, 0, true};
            return true;
        default:
            return false;
    }
}

// ---- Draw suite -------------------------------------------------------------------------------
SPErr GetSupplier(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* out) {
    return serve("GetSupplier", [&](DrawbotHost& host, DrawbotCall&) -> SPErr {
        if (draw != host.drawRef() || out == nullptr) {
            return kSPBadParameterError;
        }
        *out = supplierRef();
        return 0;
    });
}
SPErr GetSurface(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* out) {
    return serve("GetSurface", [&](DrawbotHost& host, DrawbotCall&) -> SPErr {
        if (draw != host.drawRef() || out == nullptr) {
            return kSPBadParameterError;
        }
        *out = surfaceRef();
        return 0;
    });
}

// ---- Supplier suite ---------------------------------------------------------------------------
SPErr NewPen(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colour, float width,
             DRAWBOT_PenRef* out) {
    return serve("NewPen", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        // Filled in before the checks, so a refused call still shows which colour and width were
        // asked for.
        call.colour = colourOf(colour);
        call.numbers = {width};
        if (supplier != supplierRef() || colour == nullptr) {
            return kSPBadParameterError;
        }
        return createObject(host, DrawbotKind::Pen, call.colour, width, out);
    });
}
SPErr NewBrush(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colour, DRAWBOT_BrushRef* out) {
    return serve("NewBrush", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        call.colour = colourOf(colour);
        if (supplier != supplierRef() || colour == nullptr) {
            return kSPBadParameterError;
        }
        return createObject(host, DrawbotKind::Brush, call.colour, 0, out);
    });
}
SPErr SupportsText(DRAWBOT_SupplierRef, DRAWBOT_Boolean* out) {
    return serve("SupportsText", [&](DrawbotHost&, DrawbotCall&) -> SPErr {
        if (out == nullptr) {
            return kSPBadParameterError;
        }
        *out = 1;
        return 0;
    });
}
SPErr GetDefaultFontSize(DRAWBOT_SupplierRef supplier, float* out) {
    return serve("GetDefaultFontSize", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        if (supplier != supplierRef() || out == nullptr) {
            return kSPBadParameterError;
        }
        *out = host.defaultFontSize();
        // Recorded only on success, since the number is the answer and not an argument.
        call.numbers = {*out};
        return 0;
    });
}
SPErr NewDefaultFont(DRAWBOT_SupplierRef supplier, float size, DRAWBOT_FontRef* out) {
    return serve("NewDefaultFont", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        call.numbers = {size};
        // Written as a negated comparison so that NaN is refused too; `size <= 0` would let it
        // through.
        if (supplier != supplierRef() || !(size > 0.0f)) {
            return kSPBadParameterError;
        }
        return createObject(host, DrawbotKind::Font, {}, size, out);
    });
}
SPErr NewImageFromBuffer(DRAWBOT_SupplierRef supplier, int width, int height, int rowBytes,
                         DRAWBOT_PixelLayout layout, const void* data, DRAWBOT_ImageRef* out) {
    return serve("NewImageFromBuffer", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        call.numbers = {static_cast<float>(width), static_cast<float>(height), static_cast<float>(rowBytes),
                        static_cast<float>(layout)};
        LayoutInfo info{};
        // The order matters: layoutInfo has to fill info.bytes before the row length is tested. A
        // 24-bit image 10 wide needs at least 30 bytes per row; 32 is accepted as two bytes of
        // padding, and a negative row length is refused.
        if (supplier != supplierRef() || data == nullptr || out == nullptr || width <= 0 || height <= 0 ||
            !layoutInfo(layout, info) || rowBytes < width * info.bytes) {
            return kSPBadParameterError;
        }
        auto object = std::make_unique<DrawbotHost::Object>();
        object->kind = DrawbotKind::Image;
        object->width = width;
        object->height = height;
        object->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (int y = 0; y < height; ++y) {
            // Steps by rowBytes and not by the width, so padding at the end of a row is skipped.
            const std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = row + x * info.bytes;
                // Layouts without an alpha channel count as opaque.
                const float a = info.a >= 0 ? static_cast<float>(p[info.a]) / 255.0f : 1.0f;
                // A premultiplied byte of 64 with alpha 128 comes back as 0.5. At alpha 0 the
                // colour cannot be recovered, so the factor stays 1 and no division by zero
                // occurs.
                const float unpremultiply = info.premultiplied && a > 0.0f ? 1.0f / a : 1.0f;
                // The pixels are converted into the object's own storage, so later drawing does
                // not read the caller's buffer. The cap at 1 handles colour bytes larger than
                // their alpha.
                object->pixels[static_cast<std::size_t>(y * width + x)] = {
                    std::min(1.0f, static_cast<float>(p[info.r]) / 255.0f * unpremultiply),
                    std::min(1.0f, static_cast<float>(p[info.g]) / 255.0f * unpremultiply),
                    std::min(1.0f, static_cast<float>(p[info.b]) / 255.0f * unpremultiply), a};
            }
        }
        *out = refOf<DRAWBOT_ImageRef>(host.adopt(std::move(object)));
        return 0;
    });
}
SPErr NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* out) {
    return serve("NewPath", [&](DrawbotHost& host, DrawbotCall&) -> SPErr {
        if (supplier != supplierRef()) {
            return kSPBadParameterError;
        }
        // A null `out` is refused inside createObject.
        return createObject(host, DrawbotKind::Path, {}, 0, out);
    });
}
// Fills four slots of the supplier table and answers 0 in each. They share one recorded name, so
// their calls are counted together and an injected failure applies to the group.
SPErr NoLayoutPreference(DRAWBOT_SupplierRef, DRAWBOT_Boolean* out) {
    return serve("PixelLayoutQuery", [&](DrawbotHost&, DrawbotCall&) -> SPErr {
        if (out == nullptr) {
            return kSPBadParameterError;
        }
        *out = 0;
        return 0;
    });
}
SPErr RetainObject(DRAWBOT_ObjectRef object) {
    return serve("RetainObject", [&](DrawbotHost& host, DrawbotCall&) { return host.retain(object); });
}
SPErr ReleaseObject(DRAWBOT_ObjectRef object) {
    return serve("ReleaseObject", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        // The kind has to be read before the release below, which may destroy the object. An
        // unknown reference matches no kind and leaves the text empty.
        for (const DrawbotKind kind : {DrawbotKind::Pen, DrawbotKind::Brush, DrawbotKind::Font,
                                       DrawbotKind::Image, DrawbotKind::Path}) {
            if (host.live(object, kind) != nullptr) {
                call.text = kindName(kind);
            }
        }
        return host.release(object);
    });
}

// ---- Surface suite ----------------------------------------------------------------------------
SPErr NoStateChange(DRAWBOT_SurfaceRef surface) {
    // Stands in three slots of the surface table under one recorded name. It checks the surface
    // and draws nothing.
    return serve("SurfaceState", [&](DrawbotHost&, DrawbotCall&) -> SPErr {
        return surface == surfaceRef() ? 0 : kSPBadParameterError;
    });
}
SPErr PaintRect(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA* colour, const DRAWBOT_RectF32* rect) {
    return serve("PaintRect", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        if (surface != surfaceRef() || colour == nullptr || rect == nullptr) {
            return kSPBadParameterError;
        }
        call.colour = colourOf(colour);
        call.numbers = {rect->left, rect->top, rect->width, rect->height};
        // The rectangle goes through the polygon filler, so fractional edges are softened: with
        // left at 0.5 the first column is half covered.
        const Polygon box = {{rect->left, rect->top},
                             {rect->left + rect->width, rect->top},
                             {rect->left + rect->width, rect->top + rect->height},
                             {rect->left, rect->top + rect->height}};
        host.canvas().fillPolygons({box}, call.colour, true);
        return 0;
    });
}
SPErr FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path,
               DRAWBOT_FillType fill) {
    return serve("FillPath", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        // The lookup goes by address and kind, so a released brush, or a font passed as a brush,
        // gives null and the call is refused before drawing.
        DrawbotHost::Object* b = host.live(brush, DrawbotKind::Brush);
        DrawbotHost::Object* p = host.live(path, DrawbotKind::Path);
        if (surface != surfaceRef() || b == nullptr || p == nullptr) {
            return kSPBadParameterError;
        }
        call.colour = b->colour;
        // Starting from the infinities lets the first point set all four limits. A path without
        // points records an infinite left and top and a width and height of minus infinity.
        float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const Polygon& polygon : p->path) {
            for (const PointF& point : polygon) {
                minX = std::min(minX, point.x);
                minY = std::min(minY, point.y);
                maxX = std::max(maxX, point.x);
                maxY = std::max(maxY, point.y);
            }
        }
        call.numbers = {minX, minY, maxX - minX, maxY - minY, static_cast<float>(fill)};
        // Any fill type other than even-odd is drawn with the winding rule.
        host.canvas().fillPolygons(p->path, b->colour, fill != kDRAWBOT_FillType_EvenOdd);
        return 0;
    });
}
SPErr DrawString(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                 const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin,
                 DRAWBOT_TextAlignment alignment, DRAWBOT_TextTruncation truncation, float truncationWidth) {
    return serve("DrawString", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        DrawbotHost::Object* b = host.live(brush, DrawbotKind::Brush);
        DrawbotHost::Object* f = host.live(font, DrawbotKind::Font);
        if (surface != surfaceRef() || b == nullptr || f == nullptr || text == nullptr || origin == nullptr) {
            return kSPBadParameterError;
        }
        // The same code points are measured, drawn and, as UTF-8, recorded, so the record matches
        // what was drawn.
        const std::u32string codePoints = codePointsFromUtf16(text);
        call.colour = b->colour;
        call.text = utf8FromCodePoints(codePoints);
        // Truncation and its width are only recorded; the drawing below does not use them.
        call.numbers = {
            origin->x,      origin->y, f->size, static_cast<float>(alignment), static_cast<float>(truncation),
            truncationWidth};
        float x = origin->x;
        // The origin is the anchor of the text, so its start moves left by the measured width.
        // With x at 100 and a width of 40, centred text starts at 80 and right-aligned text at 60.
        const float width = host.font().measure(codePoints, f->size);
        if (alignment == kDRAWBOT_TextAlignment_Center) {
            x -= width / 2;
        } else if (alignment == kDRAWBOT_TextAlignment_Right) {
            x -= width;
        }
        host.font().draw(host.canvas(), codePoints, x, origin->y, f->size, b->colour);
        return 0;
    });
}
SPErr DrawImage(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin,
                float alpha) {
    return serve("DrawImage", [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        DrawbotHost::Object* i = host.live(image, DrawbotKind::Image);
        if (surface != surfaceRef() || i == nullptr || origin == nullptr) {
            return kSPBadParameterError;
        }
        call.numbers = {origin->x, origin->y, alpha, static_cast<float>(i->width),
                        static_cast<float>(i->height)};
        // The origin is rounded to whole pixels, so each image pixel lands on exactly one canvas
        // pixel without resampling. 10.5 becomes 11.
        const int left = static_cast<int>(std::lround(origin->x));
        const int top = static_cast<int>(std::lround(origin->y));
        for (int y = 0; y < i->height; ++y) {
            for (int x = 0; x < i->width; ++x) {
                const Rgba& p = i->pixels[static_cast<std::size_t>(y * i->width + x)];
                // The opacity is passed as coverage and so multiplies the pixel's own alpha. Parts
                // outside the canvas are dropped by blend. The record above keeps the opacity as
                // given, before clamping.
                host.canvas().blend(left + x, top + y, p, std::clamp(alpha, 0.0f, 1.0f));
            }
        }
        return 0;
    });
}

// ---- Path suite -------------------------------------------------------------------------------
template <class Edit>
SPErr editPath(const char* function, DRAWBOT_PathRef path, Edit edit) {
    // Common frame of the path functions: finds the path, refuses a dead reference or another kind
    // of object, and runs the edit under the lock that serve holds.
    return serve(function, [&](DrawbotHost& host, DrawbotCall& call) -> SPErr {
        DrawbotHost::Object* p = host.live(path, DrawbotKind::Path);
        if (p == nullptr) {
            return kSPBadParameterError;
        }
        return edit(p->path, call);
    });
}
SPErr MoveTo(DRAWBOT_PathRef path, float x, float y) {
    return editPath("MoveTo", path, [&](std::vector<Polygon>& polygons, DrawbotCall& call) -> SPErr {
        call.numbers = {x, y};
        // Starts a new polygon and leaves the earlier ones in place, so one path can hold several
        // outlines.
        polygons.push_back({{x, y}});
        return 0;
    });
}
SPErr LineTo(DRAWBOT_PathRef path, float x, float y) {
    return editPath("LineTo", path, [&](std::vector<Polygon>& polygons, DrawbotCall& call) -> SPErr {
        call.numbers = {x, y};
        // Without a preceding MoveTo the line has no start, so its end becomes the first point of
        // a new polygon.
        if (polygons.empty()) {
            polygons.emplace_back();
        }
        polygons.back().push_back({x, y});
        return 0;
    });
}
SPErr BezierTo(DRAWBOT_PathRef path, const DRAWBOT_PointF32* c1, const DRAWBOT_PointF32* c2,
               const DRAWBOT_PointF32* end) {
    return editPath("BezierTo", path, [&](std::vector<Polygon>& polygons, DrawbotCall&) -> SPErr {
        // A curve needs a current point to start from, so an empty path is refused here, where
        // LineTo would accept it.
        if (c1 == nullptr || c2 == nullptr || end == nullptr || polygons.empty() || polygons.back().empty()) {
            return kSPBadParameterError;
        }
        // A copy, not a reference: the push_back calls below may move the polygon's points in
        // memory.
        const PointF start = polygons.back().back();
        // Flattens the curve into 16 straight pieces. It begins at 1 because the start point is
        // already in the polygon; at 16, t is 1 and u is 0, which gives exactly the end point.
        for (int i = 1; i <= 16; ++i) {
            const float t = static_cast<float>(i) / 16.0f;
            const float u = 1.0f - t;
            polygons.back().push_back(
                {u * u * u * start.x + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * end->x,
                 u * u * u * start.y + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * end->y});
        }
        return 0;
    });
}
SPErr AddRect(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rect) {
    return editPath("AddRect", path, [&](std::vector<Polygon>& polygons, DrawbotCall& call) -> SPErr {
        if (rect == nullptr) {
            return kSPBadParameterError;
        }
        call.numbers = {rect->left, rect->top, rect->width, rect->height};
        // The first corner is not repeated, as filling joins the last point to it. A LineTo that
        // follows extends this same polygon from the bottom left corner.
        polygons.push_back({{rect->left, rect->top},
                            {rect->left + rect->width, rect->top},
                            {rect->left + rect->width, rect->top + rect->height},
                            {rect->left, rect->top + rect->height}});
        return 0;
    });
}
SPErr AddArc(DRAWBOT_PathRef path, const DRAWBOT_PointF32* centre, float radius, float start, float sweep) {
    return editPath("AddArc", path, [&](std::vector<Polygon>& polygons, DrawbotCall&) -> SPErr {
        if (centre == nullptr) {
            return kSPBadParameterError;
        }
        Polygon arc;
        // 33 points bound 32 pieces, so both ends of the sweep are included. Angles are in
        // degrees: start 0 and sweep 90 puts point 16 at 45 degrees. As y grows downwards, a
        // positive sweep runs clockwise on screen.
        for (int i = 0; i <= 32; ++i) {
            const float angle =
                (start + sweep * static_cast<float>(i) / 32.0f) * std::numbers::pi_v<float> / 180.0f;
            arc.push_back({centre->x + radius * std::cos(angle), centre->y + radius * std::sin(angle)});
        }
        // The arc becomes a polygon of its own, with no line from the previous point.
        polygons.push_back(std::move(arc));
        return 0;
    });
}
// Needs no edit, because filling already closes each polygon. The recorded name is "Close", and
// that is the name to give failCall and callsNamed.
SPErr ClosePath(DRAWBOT_PathRef path) {
    return editPath("Close", path, [&](std::vector<Polygon>&, DrawbotCall&) -> SPErr { return 0; });
}

DRAWBOT_DrawbotSuite1 gDrawSuite = {GetSupplier, GetSurface};
// Filled by position, so the order must follow the struct.
DRAWBOT_SupplierSuite1 gSupplierSuite = {NewPen,
                                         NewBrush,
                                         SupportsText,
                                         GetDefaultFontSize,
                                         NewDefaultFont,
                                         NewImageFromBuffer,
                                         NewPath,
                                         NoLayoutPreference,
                                         NoLayoutPreference,
                                         NoLayoutPreference,
                                         NoLayoutPreference,
                                         RetainObject,
                                         ReleaseObject};
// Slots the plug-in has no use for stay empty (clip, transform, policies, scale).
DRAWBOT_SurfaceSuite2 gSurfaceSuite = {
    NoStateChange, NoStateChange, PaintRect, FillPath, nullptr, nullptr, nullptr,       nullptr, nullptr,
    DrawString,    DrawImage,     nullptr,   nullptr,  nullptr, nullptr, NoStateChange, nullptr};
DRAWBOT_PathSuite1 gPathSuite = {MoveTo, LineTo, BezierTo, AddRect, AddArc, ClosePath};

}  // namespace

const char* kindName(DrawbotKind kind) {
    switch (kind) {
        case DrawbotKind::Pen:
            return "pen";
        case DrawbotKind::Brush:
            return "brush";
        case DrawbotKind::Font:
            return "font";
        case DrawbotKind::Image:
            return "image";
        case DrawbotKind::Path:
            return "path";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

DrawbotHost::DrawbotHost(int width, int height, Rgba background)
    : canvas_(width, height, background), font_(std::make_unique<TrueTypeFont>()) {
    std::lock_guard<std::mutex> guard(gCurrentMutex);
    if (gCurrent != nullptr) {
        // Throwing here means the destructor does not run, so the host already registered stays
        // current.
        throw std::logic_error("only one DrawbotHost at a time");
    }
    // Published last, when the canvas and font exist, so a suite call cannot find a half-built
    // host.
    gCurrent = this;
}

// Suite calls made after this find no host and return an error. None may still be running, because
// serve keeps using the pointer after gCurrentMutex is released.
DrawbotHost::~DrawbotHost() {
    std::lock_guard<std::mutex> guard(gCurrentMutex);
    gCurrent = nullptr;
}

// Null when no host exists. The lock covers only the reading of the pointer and does not keep the
// host alive.
DrawbotHost* DrawbotHost::current() {
    std::lock_guard<std::mutex> guard(gCurrentMutex);
    return gCurrent;
}

SPErr DrawbotHost::getDrawingReference(const void* context, DRAWBOT_DrawRef* out) {
    return serve("PF_GetDrawingReference", [&](DrawbotHost& host, DrawbotCall&) -> SPErr {
        // The context is only tested for null; its contents are not read.
        if (context == nullptr || out == nullptr) {
            return kSPBadParameterError;
        }
        *out = host.drawRef();
        return 0;
    });
}

DRAWBOT_DrawRef DrawbotHost::drawRef() const {
    return reinterpret_cast<DRAWBOT_DrawRef>(&gDrawToken);
}
DRAWBOT_DrawbotSuite1* DrawbotHost::drawSuite() {
    return &gDrawSuite;
}
DRAWBOT_SupplierSuite1* DrawbotHost::supplierSuite() {
    return &gSupplierSuite;
}
DRAWBOT_SurfaceSuite2* DrawbotHost::surfaceSuite() {
    return &gSurfaceSuite;
}
DRAWBOT_PathSuite1* DrawbotHost::pathSuite() {
    return &gPathSuite;
}

// Arms a failure for the name a function passes to serve. Occurrence 0 fails each call and 2 only
// the second. A later setting for the same name replaces the earlier one.
void DrawbotHost::failCall(const std::string& function, SPErr error, int occurrence) {
    std::lock_guard<std::mutex> guard(mutex_);
    knobs_[function] = {error, occurrence};
}

void DrawbotHost::setDefaultFontSize(float size) {
    std::lock_guard<std::mutex> guard(mutex_);
    defaultFontSize_ = size;
}

// Expects the caller to hold the lock. Calls are counted even when no failure is armed, so an
// occurrence counts from the host's creation or the last clearRecord, not from failCall: after two
// calls, occurrence 3 hits the next one.
SPErr DrawbotHost::injected(const std::string& function) {
    const int count = ++callCounts_[function];
    const auto knob = knobs_.find(function);
    if (knob == knobs_.end()) {
        return 0;
    }
    return knob->second.occurrence == 0 || knob->second.occurrence == count ? knob->second.error : 0;
}

// Takes no lock, because serve already holds it.
void DrawbotHost::record(DrawbotCall call) {
    calls_.push_back(std::move(call));
}

DrawbotHost::Object* DrawbotHost::adopt(std::unique_ptr<Object> object) {
    // Taken before the move, since the address serves as key, as reference and as return value.
    Object* raw = object.get();
    ++created_[raw->kind];
    objects_.emplace(raw, std::move(object));
    return raw;
}

// The reference is only compared with the known addresses and not followed, so null, a token or a
// released object gives null.
DrawbotHost::Object* DrawbotHost::live(const void* ref, DrawbotKind kind) const {
    const auto found = objects_.find(static_cast<const Object*>(ref));
    return found != objects_.end() && found->second->kind == kind ? found->second.get() : nullptr;
}

// Works for objects of any kind, and each success needs one more release before the object goes
// away.
SPErr DrawbotHost::retain(const void* ref) {
    const auto found = objects_.find(static_cast<const Object*>(ref));
    if (found == objects_.end()) {
        return kSPBadParameterError;
    }
    ++found->second->references;
    return 0;
}

SPErr DrawbotHost::release(const void* ref) {
    const auto found = objects_.find(static_cast<const Object*>(ref));
    if (found == objects_.end()) {
        // Counts releases of references the host does not know, such as one release too many.
        ++badReleases_;
        return kSPBadParameterError;
    }
    if (--found->second->references == 0) {
        // Has to come before the erase, which destroys the object and its kind with it. Releases
        // that leave references behind are not counted.
        ++released_[found->second->kind];
        objects_.erase(found);
    }
    return 0;
}

// Returns a copy, so a test can go through it while further calls are being recorded.
std::vector<DrawbotCall> DrawbotHost::calls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

std::vector<DrawbotCall> DrawbotHost::callsNamed(const std::string& function) const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<DrawbotCall> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [&](const DrawbotCall& c) { return c.function == function; });
    return out;
}

namespace {

// A kind that was never counted has no entry and reads as 0.
int countOf(const std::map<DrawbotKind, int>& counts, DrawbotKind kind) {
    const auto found = counts.find(kind);
    return found != counts.end() ? found->second : 0;
}

int sumOf(const std::map<DrawbotKind, int>& counts) {
    int total = 0;
    for (const auto& [kind, count] : counts) {
        total += count;
    }
    return total;
}

}  // namespace

int DrawbotHost::created(DrawbotKind kind) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return countOf(created_, kind);
}

int DrawbotHost::released(DrawbotKind kind) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return countOf(released_, kind);
}

int DrawbotHost::createdTotal() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return sumOf(created_);
}

int DrawbotHost::releasedTotal() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return sumOf(released_);
}

// Read from the objects themselves and not from the counters, so it stays right after clearRecord.
int DrawbotHost::liveObjects() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int>(objects_.size());
}

int DrawbotHost::badReleases() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return badReleases_;
}

// Objects and armed failures survive; only the history goes. Occurrences count from 1 again, and
// releasing an object made earlier then gives one release with no creation to match.
void DrawbotHost::clearRecord() {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.clear();
    callCounts_.clear();
    created_.clear();
    released_.clear();
    badReleases_ = 0;
}

bool DrawbotHost::savePng(const std::string& path) const {
    // Keeps suite calls from drawing while the image is being written.
    std::lock_guard<std::mutex> guard(mutex_);
    return canvas_.savePng(path);
}

}  // namespace aehost
