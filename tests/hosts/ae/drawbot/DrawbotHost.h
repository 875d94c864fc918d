#pragma once
// The test host's Drawbot: the Draw, Supplier, Surface and Path suites, drawing into a Canvas.
//
// One `DrawbotHost` serves one drawing reference at a time (the suites are plain C tables, so
// they reach the live instance through a process-wide pointer; constructing a second one while
// another lives throws). Every call is recorded in order with its arguments and result; every
// object a supplier creates (pen, brush, font, image, path) is counted by kind when created and
// when its last reference is released, and a release of an object that is not alive is
// refused with kSPBadParameterError and counted. `failCall` makes a chosen call return a chosen
// error without doing anything (out-parameters untouched).
//
// Image layouts, as bytes in memory: 24RGB R,G,B; 24BGR B,G,R; the 32-bit layouts are named by
// their little-endian 32-bit word from the most significant byte: 32RGB B,G,R,x; 32BGR R,G,B,x;
// 32ARGB B,G,R,A; 32BGRA A,R,G,B (straight or premultiplied). Images are drawn 1:1 at the origin
// rounded to whole pixels; text has its baseline-left at the origin. Drawing clips to the canvas.
// All members are safe to call from any thread (one lock).
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AE_Drawbot.h"
#include "Canvas.h"
#include "TrueTypeFont.h"

namespace aehost {

enum class DrawbotKind { Pen, Brush, Font, Image, Path };
const char* kindName(DrawbotKind kind);

struct DrawbotCall {
    std::string function;  // the suite slot's name, e.g. "DrawString"
    SPErr result = 0;
    Rgba colour;                 // NewBrush, NewPen, PaintRect; FillPath and DrawString: the brush's
    std::vector<float> numbers;  // per function, see DrawbotHost.cpp
    std::string text;            // DrawString: the text as UTF-8; ReleaseObject: the object's kind
};

class DrawbotHost {
public:
    DrawbotHost(int width, int height, Rgba background = {0, 0, 0, 0});
    ~DrawbotHost();
    DrawbotHost(const DrawbotHost&) = delete;
    DrawbotHost& operator=(const DrawbotHost&) = delete;

    // The drawing reference a custom-interface context hands out, and the four suite tables.
    DRAWBOT_DrawRef drawRef() const;
    static DRAWBOT_DrawbotSuite1* drawSuite();
    static DRAWBOT_SupplierSuite1* supplierSuite();
    static DRAWBOT_SurfaceSuite2* surfaceSuite();
    static DRAWBOT_PathSuite1* pathSuite();

    // PF_GetDrawingReference of the "PF Effect Custom UI Suite": this host's drawing reference
    // for any context (recorded and subject to knobs like the Drawbot calls).
    static SPErr getDrawingReference(const void* context, DRAWBOT_DrawRef* out);

    // The `occurrence`-th call (1-based; 0 = every call) of `function` returns `error`.
    void failCall(const std::string& function, SPErr error, int occurrence = 1);
    void setDefaultFontSize(float size);

    std::vector<DrawbotCall> calls() const;
    std::vector<DrawbotCall> callsNamed(const std::string& function) const;
    int created(DrawbotKind kind) const;
    int released(DrawbotKind kind) const;
    int createdTotal() const;
    int releasedTotal() const;
    int liveObjects() const;
    int badReleases() const;
    void clearRecord();  // calls and counters (live objects stay alive)

    const Canvas& canvas() const { return canvas_; }
    Canvas& canvas() { return canvas_; }
    bool savePng(const std::string& path) const;

    // Used by the suite functions.
    struct Object;
    static DrawbotHost* current();
    std::mutex& lock() const { return mutex_; }
    SPErr injected(const std::string& function);  // 0 unless a knob fires (call lock held)
    void record(DrawbotCall call);
    Object* adopt(std::unique_ptr<Object> object);
    Object* live(const void* ref, DrawbotKind kind) const;
    SPErr retain(const void* ref);
    SPErr release(const void* ref);
    const TrueTypeFont& font() const { return *font_; }
    float defaultFontSize() const { return defaultFontSize_; }

private:
    struct Knob {
        SPErr error;
        int occurrence;
    };

    mutable std::mutex mutex_;
    Canvas canvas_;
    std::unique_ptr<TrueTypeFont> font_;
    float defaultFontSize_ = 12.0f;
    std::map<std::string, Knob> knobs_;
    std::map<std::string, int> callCounts_;
    std::vector<DrawbotCall> calls_;
    std::map<const Object*, std::unique_ptr<Object>> objects_;
    std::map<DrawbotKind, int> created_;
    std::map<DrawbotKind, int> released_;
    int badReleases_ = 0;
};

struct DrawbotHost::Object {
    DrawbotKind kind = DrawbotKind::Brush;
    int references = 1;
    Rgba colour;                // pen, brush
    float size = 0;             // pen width, font size
    std::vector<Polygon> path;  // path: closed or open polygons
    int width = 0, height = 0;  // image
    std::vector<Rgba> pixels;   // image, straight alpha, top row first
};

}  // namespace aehost
