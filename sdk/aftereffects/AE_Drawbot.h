/*
 * Lays out the function tables through which a plug-in draws into a host's window; it holds
 * declarations only. Drawing starts from a DRAWBOT_DrawRef, which the first suite turns into a
 * supplier and a surface. The supplier makes pens, brushes, fonts, images and paths, the path
 * suite adds segments to a path, and the surface suite paints with the results. Calls return an
 * SPErr and deliver results through out pointers, so check the error before using a result.
 * Reordering a table's slots would send a call to a different host function.
 */
#pragma once
// The Drawbot drawing interface: the opaque object references, the value types, the layout,
// alignment, truncation and fill constants, and the Draw, Supplier, Surface and Path suites in
// their published slot order. `DRAWBOT_Suites` is the plug-in-side record that
// AEFX_AcquireDrawbotSuites fills (its last two members are never filled by this project).
// Objects made by a supplier (pens, brushes, fonts, images, paths) are released with its
// `ReleaseObject`.
#include <cstdint>

#include "AE_EffectExtras.h"
#include "SPBasic.h"

// Each kind of object has its own incomplete type, so the compiler rejects a pen passed where a
// brush is expected, and the plug-in can only hold and pass on the pointers.
struct _DRAWBOT_SupplierRef;
struct _DRAWBOT_SurfaceRef;
struct _DRAWBOT_PenRef;
struct _DRAWBOT_BrushRef;
struct _DRAWBOT_PathRef;
struct _DRAWBOT_ImageRef;
struct _DRAWBOT_FontRef;
// The general form that RetainObject and ReleaseObject take. The types are unrelated in C++, so a
// pen or path reference needs an explicit cast to it.
struct _DRAWBOT_ObjectRef;
using DRAWBOT_SupplierRef = _DRAWBOT_SupplierRef*;
using DRAWBOT_SurfaceRef = _DRAWBOT_SurfaceRef*;
using DRAWBOT_PenRef = _DRAWBOT_PenRef*;
using DRAWBOT_BrushRef = _DRAWBOT_BrushRef*;
using DRAWBOT_PathRef = _DRAWBOT_PathRef*;
using DRAWBOT_ImageRef = _DRAWBOT_ImageRef*;
using DRAWBOT_FontRef = _DRAWBOT_FontRef*;
using DRAWBOT_ObjectRef = _DRAWBOT_ObjectRef*;

using DRAWBOT_Boolean = std::uint8_t;
using DRAWBOT_UTF16Char = std::uint16_t;
using DRAWBOT_PixelLayout = std::int32_t;
using DRAWBOT_TextAlignment = std::int32_t;
using DRAWBOT_TextTruncation = std::int32_t;
using DRAWBOT_FillType = std::int32_t;
using DRAWBOT_InterpolationPolicy = std::int32_t;
using DRAWBOT_AntiAliasPolicy = std::int32_t;

// Alpha comes last here, but first in AEGP_ColorVal, so convert between the two field by field.
struct DRAWBOT_ColorRGBA {
    float red, green, blue, alpha;
};
struct DRAWBOT_PointF32 {
    float x, y;
};
// Width and height, not right and bottom.
struct DRAWBOT_RectF32 {
    // An area from x 10 to x 40 has left 10 and width 30; storing 40 as the width would extend it
    // to x 50.
    float left, top, width, height;
};
// The integer counterpart, used for clipping. It has the same size as DRAWBOT_RectF32 but other
// bit patterns, so convert each member instead of casting the pointer.
struct DRAWBOT_Rect32 {
    std::int32_t left, top, width, height;
};
struct DRAWBOT_MatrixF32 {
    float mat[3][3];
};

// The fixed underlying type lets these constants pass as DRAWBOT_PixelLayout without a cast.
// Values count up from 0 to 7, so a constant inserted in the middle would renumber those after it.
enum : DRAWBOT_PixelLayout {
    kDRAWBOT_PixelLayout_24RGB = 0,
    kDRAWBOT_PixelLayout_24BGR,
    kDRAWBOT_PixelLayout_32RGB,
    kDRAWBOT_PixelLayout_32BGR,
    // Straight keeps colour independent of alpha, while Premul stores it already multiplied: white
    // at alpha 128 is 255, 255, 255 when straight and 128, 128, 128 when premultiplied.
    kDRAWBOT_PixelLayout_32ARGB_Straight,
    kDRAWBOT_PixelLayout_32ARGB_Premul,
    kDRAWBOT_PixelLayout_32BGRA_Straight,
    kDRAWBOT_PixelLayout_32BGRA_Premul,
};

enum : DRAWBOT_TextAlignment {
    kDRAWBOT_TextAlignment_Left = 0,
    kDRAWBOT_TextAlignment_Center = 1,
    kDRAWBOT_TextAlignment_Right = 2,
    // Has the same value as Left, so a switch cannot have a case for both.
    kDRAWBOT_TextAlignment_Default = kDRAWBOT_TextAlignment_Left,
};

enum : DRAWBOT_TextTruncation {
    kDRAWBOT_TextTruncation_None = 0,
    kDRAWBOT_TextTruncation_End,
    kDRAWBOT_TextTruncation_EndEllipsis,
    kDRAWBOT_TextTruncation_PathEllipsis,
};

// The rules differ where outlines overlap: for two nested rectangles drawn in the same direction,
// even-odd leaves the inner one as a hole, and winding fills it.
enum : DRAWBOT_FillType {
    kDRAWBOT_FillType_EvenOdd = 0,
    kDRAWBOT_FillType_Winding = 1,
    kDRAWBOT_FillType_Default = kDRAWBOT_FillType_Winding,
};

extern "C" {

// The draw reference comes from PF_GetDrawingReference. The two references returned here are the
// first arguments of the supplier's and the surface's calls.
struct DRAWBOT_DrawbotSuite1 {
    SPErr (*GetSupplier)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
    SPErr (*GetSurface)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP);
};

struct DRAWBOT_SupplierSuite1 {
    SPErr (*NewPen)(DRAWBOT_SupplierRef in_supplier_ref, const DRAWBOT_ColorRGBA* in_colorP, float in_size,
                    DRAWBOT_PenRef* out_penP);
    SPErr (*NewBrush)(DRAWBOT_SupplierRef in_supplier_ref, const DRAWBOT_ColorRGBA* in_colorP,
                      DRAWBOT_BrushRef* out_brushP);
    SPErr (*SupportsText)(DRAWBOT_SupplierRef in_supplier_ref, DRAWBOT_Boolean* out_supports_textB);
    SPErr (*GetDefaultFontSize)(DRAWBOT_SupplierRef in_supplier_ref, float* out_font_sizeF);
    SPErr (*NewDefaultFont)(DRAWBOT_SupplierRef in_supplier_ref, float in_font_sizeF,
                            DRAWBOT_FontRef* out_fontP);
    // The row stride is passed separately because rows may be padded: 100 pixels of a 32-bit
    // layout need at least 400 bytes, yet a row may take 416. The data is untyped, so a layout
    // wider than the real pixels makes the read run past the buffer.
    SPErr (*NewImageFromBuffer)(DRAWBOT_SupplierRef in_supplier_ref, int in_width, int in_height,
                                int in_row_bytes, DRAWBOT_PixelLayout in_pl, const void* in_dataP,
                                DRAWBOT_ImageRef* out_imageP);
    SPErr (*NewPath)(DRAWBOT_SupplierRef in_supplier_ref, DRAWBOT_PathRef* out_pathP);
    // This and the next three slots help choose the layout for NewImageFromBuffer: the Supports
    // calls tell what is accepted, the Prefers calls what suits the host better.
    SPErr (*SupportsPixelLayoutBGRA)(DRAWBOT_SupplierRef in_supplier_ref,
                                     DRAWBOT_Boolean* out_supports_bgraPB);
    SPErr (*PrefersPixelLayoutBGRA)(DRAWBOT_SupplierRef in_supplier_ref, DRAWBOT_Boolean* out_prefers_bgraPB);
    SPErr (*SupportsPixelLayoutARGB)(DRAWBOT_SupplierRef in_supplier_ref,
                                     DRAWBOT_Boolean* out_supports_argbPB);
    SPErr (*PrefersPixelLayoutARGB)(DRAWBOT_SupplierRef in_supplier_ref, DRAWBOT_Boolean* out_prefers_argbPB);
    // A retained object needs one more ReleaseObject, beyond the one that balances its creation.
    SPErr (*RetainObject)(DRAWBOT_ObjectRef in_obj_ref);
    SPErr (*ReleaseObject)(DRAWBOT_ObjectRef in_obj_ref);
};

struct DRAWBOT_SurfaceSuite2 {
    // Saves the surface's state until the matching PopStateStack. Clip and Transform change that
    // state, so bracket them with the pair, or the change carries over into later drawing.
    SPErr (*PushStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    SPErr (*PopStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    // Takes the colour directly, so a plain rectangle needs no brush to create and release.
    SPErr (*PaintRect)(DRAWBOT_SurfaceRef in_surface_ref, const DRAWBOT_ColorRGBA* in_colorP,
                       const DRAWBOT_RectF32* in_rectPR);
    SPErr (*FillPath)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_BrushRef in_brush_ref,
                      DRAWBOT_PathRef in_path_ref, DRAWBOT_FillType in_fill_type);
    // There is no width argument: the line's width was fixed by in_size when the pen was made.
    SPErr (*StrokePath)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_PenRef in_pen_ref,
                        DRAWBOT_PathRef in_path_ref);
    SPErr (*Clip)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_SupplierRef in_supplier_ref,
                  const DRAWBOT_Rect32* in_rectPR);
    SPErr (*GetClipBounds)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_Rect32* out_rectPR);
    SPErr (*IsWithinClipBounds)(DRAWBOT_SurfaceRef in_surface_ref, const DRAWBOT_Rect32* in_rectPR,
                                DRAWBOT_Boolean* out_withinPB);
    SPErr (*Transform)(DRAWBOT_SurfaceRef in_surface_ref, const DRAWBOT_MatrixF32* in_matrixP);
    // No length is passed, so the text must end with a zero unit. Units are 16 bits wide; wchar_t
    // matches that on Windows but is 32 bits on Linux, so wide strings need converting there.
    SPErr (*DrawString)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_BrushRef in_brush_ref,
                        DRAWBOT_FontRef in_font_ref, const DRAWBOT_UTF16Char* in_stringP,
                        const DRAWBOT_PointF32* in_originP, DRAWBOT_TextAlignment in_alignment_style,
                        DRAWBOT_TextTruncation in_truncation_style, float in_truncation_width);
    // Takes a position but no size; to draw an image larger or smaller, set a Transform first.
    SPErr (*DrawImage)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_ImageRef in_image_ref,
                       const DRAWBOT_PointF32* in_originP, float in_alpha);
    SPErr (*SetInterpolationPolicy)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_InterpolationPolicy in_interp);
    SPErr (*GetInterpolationPolicy)(DRAWBOT_SurfaceRef in_surface_ref,
                                    DRAWBOT_InterpolationPolicy* out_interpP);
    SPErr (*SetAntiAliasPolicy)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_AntiAliasPolicy in_policy);
    SPErr (*GetAntiAliasPolicy)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_AntiAliasPolicy* out_policyP);
    SPErr (*Flush)(DRAWBOT_SurfaceRef in_surface_ref);
    SPErr (*GetTransformToScreenScale)(DRAWBOT_SurfaceRef in_surface_ref, float* out_scale);
};

// Fills a path made by the supplier's NewPath. MoveTo sets the start, later segments continue from
// the current point, and the path is then handed to FillPath or StrokePath.
struct DRAWBOT_PathSuite1 {
    SPErr (*MoveTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    SPErr (*LineTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    // The curve starts at the current point; the first two points are its controls and the third
    // is its end.
    SPErr (*BezierTo)(DRAWBOT_PathRef in_path_ref, const DRAWBOT_PointF32* in_pt1P,
                      const DRAWBOT_PointF32* in_pt2P, const DRAWBOT_PointF32* in_pt3P);
    SPErr (*AddRect)(DRAWBOT_PathRef in_path_ref, const DRAWBOT_RectF32* in_rectPR);
    // The sweep is an extent, not an end angle: start 90 with sweep 45 ends at 135.
    SPErr (*AddArc)(DRAWBOT_PathRef in_path_ref, const DRAWBOT_PointF32* in_centerP, float in_radius,
                    float in_start_angle, float in_sweep);
    SPErr (*Close)(DRAWBOT_PathRef in_path_ref);
};

}  // extern "C"

// Declared only so that DRAWBOT_Suites can hold pointers to them; being incomplete, they offer no
// slots to call.
struct DRAWBOT_PenSuite1;
struct DRAWBOT_ImageSuite1;

// The members have no initialisers, so a local record holds indeterminate pointers until it is
// zeroed or filled.
struct DRAWBOT_Suites {
    DRAWBOT_DrawbotSuite1* drawbot_suiteP;
    DRAWBOT_SupplierSuite1* supplier_suiteP;
    DRAWBOT_SurfaceSuite2* surface_suiteP;
    DRAWBOT_PathSuite1* path_suiteP;
    DRAWBOT_PenSuite1* pen_suiteP;
    DRAWBOT_ImageSuite1* image_suiteP;
};

// A suite is requested by name and version together, and the version must belong to the struct
// that the result is cast to.
inline constexpr const char* kDRAWBOT_DrawSuite = "DRAWBOT Draw Suite";
constexpr int kDRAWBOT_DrawSuite_Version1 = 1;
inline constexpr const char* kDRAWBOT_SupplierSuite = "DRAWBOT Supplier Suite";
constexpr int kDRAWBOT_SupplierSuite_Version1 = 1;
inline constexpr const char* kDRAWBOT_SurfaceSuite = "DRAWBOT Surface Suite";
// The only table here at version 2; it goes with DRAWBOT_SurfaceSuite2.
constexpr int kDRAWBOT_SurfaceSuite_Version2 = 2;
inline constexpr const char* kDRAWBOT_PathSuite = "DRAWBOT Path Suite";
constexpr int kDRAWBOT_PathSuite_Version1 = 1;
