#include "AboutPanel.h"

#include <memory>
#include <optional>
#include <utility>

#include "AE_SuiteUtils.h"
#include "DrawbotWrappers.h"
#include "ErrorNames.h"
#include "GlobalData.h"
#include "Logger.h"
#include "UIHandlers.h"
#include "engine.h"

using fringelux::ae::logHostResult;

namespace {

constexpr DRAWBOT_ColorRGBA kBackground{0.11f, 0.11f, 0.11f, 1.0f};
constexpr DRAWBOT_ColorRGBA kLabel{1.0f, 1.0f, 1.0f, 0.9f};
constexpr DRAWBOT_ColorRGBA kAdapter{0.17f, 0.70f, 0.46f, 1.0f};
constexpr DRAWBOT_ColorRGBA kNotInitialized{1.0f, 0.15f, 0.05f, 0.9f};
constexpr DRAWBOT_ColorRGBA kWarning{1.0f, 0.65f, 0.15f, 1.0f};
constexpr float kFontSize = 11.0f;
// Counted in bytes of UTF-8, including the three dots.
constexpr std::size_t kLongestWarning = 160;

// Runs a clean-up step when the scope is left, unless it already ran.
template <class Step>
class Finally {
public:
    explicit Finally(Step step) : step_(std::move(step)) {}
    ~Finally() { run(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    void run() {
        if (pending_) {
            pending_ = false;
            step_();
        }
    }

private:
    Step step_;
    bool pending_ = true;
};

PF_Err drawText(const DRAWBOT_Suites& suites, DRAWBOT_SurfaceRef surface, const ui::Font& font,
                const std::string& text, DRAWBOT_PointF32 origin) {
    if (font.result != PF_Err_NONE) {
        return font.result;  // no font or brush to draw with (logged when it was made)
    }
    // Holds the converted text until DrawString has returned and then frees it as an array.
    const std::unique_ptr<DRAWBOT_UTF16Char[]> units(ui::stringToUTF16Char(text));
    return logHostResult(suites.surface_suiteP->DrawString(surface, font.brush, font.font, units.get(),
                                                           &origin, kDRAWBOT_TextAlignment_Left,
                                                           kDRAWBOT_TextTruncation_None, 0.0f));
}

}  // namespace

namespace ui {

std::string panelWarningText(const std::string& warning) {
    if (warning.size() <= kLongestWarning) {
        return warning;
    }
    // A longer text keeps at most 157 bytes plus the dots. The loop steps back over UTF-8
    // continuation bytes (binary 10xxxxxx): if a three-byte character starts at byte 156, the cut
    // moves from 157 to 156 and the result has 159 bytes.
    std::size_t cut = kLongestWarning - 3;
    while (cut > 0 && (static_cast<unsigned char>(warning[cut]) & 0xC0) == 0x80) {
        --cut;  // back to the first byte of the character that would be split
    }
    return warning.substr(0, cut) + "...";
}

}  // namespace ui

PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   PF_EventExtra* extra) {
    if (extra == nullptr) {
        logger::log(logger::lvl::err) << "Something wrong. Extra is NULL";
        return PF_Err_INVALID_INDEX;
    }
    // The context is a handle, so both the handle and the pointer in it are tested before the
    // window type is read. Other events return without error and without being marked as handled.
    if (extra->e_type == PF_Event_DRAW && extra->contextH != nullptr && *extra->contextH != nullptr &&
        (*extra->contextH)->w_type == PF_Window_EFFECT) {
        const PF_Err err = DrawEvent(in_data, out_data, params, output, extra);
        // A cancel is a normal answer from the host and is passed on without being logged as an
        // error.
        if (err == PF_Err_NONE || err == PF_Interrupt_CANCEL) {
            return err;
        }
        return logHostResult(err);
    }
    return PF_Err_NONE;
}

PF_Err DrawEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[] /*params*/, PF_LayerDef* /*output*/,
                 PF_EventExtra* extra) {
    if (extra->effect_win.area != PF_EA_CONTROL) {
        return PF_Err_NONE;
    }
    PF_Err err = PF_Err_NONE;

    // Only the suites the host handed out go back to it, also when one of the four is missing.
    ui::DrawbotSuites drawbotSuites(in_data, out_data);
    err = drawbotSuites.result;
    DRAWBOT_Suites& drawbot = drawbotSuites.suites;

    DRAWBOT_DrawRef drawRef = nullptr;
    if (err == PF_Err_NONE) {
        void* customUI = nullptr;
        err = logHostResult(AEFX_AcquireSuite(in_data, out_data, kPFEffectCustomUISuite,
                                              kPFEffectCustomUISuiteVersion1, nullptr, &customUI));
        if (customUI != nullptr) {
            if (err == PF_Err_NONE) {
                err = logHostResult(static_cast<PF_EffectCustomUISuite1*>(customUI)->PF_GetDrawingReference(
                    extra->contextH, &drawRef));
            }
            const PF_Err release = logHostResult(AEFX_ReleaseSuite(in_data, out_data, kPFEffectCustomUISuite,
                                                                   kPFEffectCustomUISuiteVersion1, nullptr));
            if (err == PF_Err_NONE) {
                err = release;
            }
        }
    }
    if (drawRef == nullptr) {
        const PF_Err release = drawbotSuites.release();
        logger::log(logger::lvl::err) << "Cannot acquire Drawing Reference";
        return err != PF_Err_NONE ? err : release;
    }

    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    if (err == PF_Err_NONE) {
        err = logHostResult(drawbot.drawbot_suiteP->GetSupplier(drawRef, &supplier));
    }
    if (err == PF_Err_NONE) {
        err = logHostResult(drawbot.drawbot_suiteP->GetSurface(drawRef, &surface));
    }

    const AEGP_SuiteHandler suites(in_data->pica_basicP);
    PF_HandleSuite1* handles = suites.HandleSuite1();
    const PF_Handle globalHandle = in_data->global_data;
    auto* global =
        globalHandle != nullptr ? static_cast<GlobalData*>(handles->host_lock_handle(globalHandle)) : nullptr;
    Finally unlockGlobal([&] {
        if (global != nullptr) {
            handles->host_unlock_handle(globalHandle);
        }
    });
    const DrawbotCachedImage* image = global != nullptr ? global->aboutImage : nullptr;
    const void* pixels =
        image != nullptr && image->pixels != nullptr ? handles->host_lock_handle(image->pixels) : nullptr;
    Finally unlockPixels([&] {
        if (pixels != nullptr) {
            handles->host_unlock_handle(image->pixels);
        }
    });
    const bool hasImage = pixels != nullptr;
    const A_long imageWidth = hasImage ? image->width : 0;
    const A_long imageHeight = hasImage ? image->height : 0;

    const PF_LRect& area = extra->effect_win.current_frame;
    DRAWBOT_ImageRef aboutImage = nullptr;
    Finally releaseImage([&] {
        if (aboutImage != nullptr) {
            drawbot.supplier_suiteP->ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(aboutImage));
        }
    });

    // Without a supplier and surface nothing can be made or drawn: no object is asked for.
    const bool canDraw = supplier != nullptr && surface != nullptr;
    if (!canDraw && err == PF_Err_NONE) {
        err = logHostResult(PF_Err_INTERNAL_STRUCT_DAMAGED);  // the host answered without references
    }
    std::optional<ui::ColoredBrush> background;
    std::optional<ui::Path> box;
    if (canDraw) {
        background.emplace(drawbot, supplier, kBackground);
        box.emplace(drawbot, supplier, surface);
        const float boxWidth =
            hasImage ? static_cast<float>(imageWidth) : static_cast<float>(area.right - area.left);
        box->DrawBox(*background, DRAWBOT_RectF32{static_cast<float>(area.left), static_cast<float>(area.top),
                                                  boxWidth, static_cast<float>(area.bottom - area.top)});
    }

    if (err == PF_Err_NONE && hasImage) {
        err = logHostResult(drawbot.supplier_suiteP->NewImageFromBuffer(supplier, image->width, image->height,
                                                                        image->channels * image->width,
                                                                        image->layout, pixels, &aboutImage));
    }
    unlockPixels.run();
    if (err == PF_Err_NONE && aboutImage != nullptr) {
        const DRAWBOT_PointF32 corner{static_cast<float>(area.left), static_cast<float>(area.top)};
        err = logHostResult(drawbot.surface_suiteP->DrawImage(surface, aboutImage, &corner, 1.0f));
    }

    std::optional<ui::Font> labelFont, adapterFont, notInitializedFont, warningFont;
    if (canDraw) {
        labelFont.emplace(drawbot, supplier, kLabel, kFontSize);
        adapterFont.emplace(drawbot, supplier, kAdapter, kFontSize);
        notInitializedFont.emplace(drawbot, supplier, kNotInitialized, kFontSize);
        warningFont.emplace(drawbot, supplier, kWarning, kFontSize);
    }

    const A_long firstX = area.left + 5;
    const A_long firstY = area.top + imageHeight + 14;
    DRAWBOT_PointF32 origin{static_cast<float>(firstX), static_cast<float>(firstY)};
    qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();

    if (err == PF_Err_NONE) {
        err = drawText(drawbot, surface, *labelFont, "GPU:", origin);
    }
    origin.x += 27.0f;
    if (err == PF_Err_NONE) {
        err = engine.initialized ? drawText(drawbot, surface, *adapterFont, engine.adapterName, origin)
                                 : drawText(drawbot, surface, *notInitializedFont, "Not initialized", origin);
    }

    const std::string warning = ui::panelWarningText(engine.getRenderWarning());
    if (!warning.empty()) {
        origin = {static_cast<float>(firstX), static_cast<float>(firstY) + 16.0f};
        if (err == PF_Err_NONE) {
            err = drawText(drawbot, surface, *labelFont, "Render:", origin);
            origin.x += 41.0f;
            if (err == PF_Err_NONE) {
                err = drawText(drawbot, surface, *warningFont, warning, origin);
            }
        } else {
            origin.x += 41.0f;
        }
    }

    unlockGlobal.run();
    if (aboutImage != nullptr) {
        const PF_Err release = logHostResult(
            drawbot.supplier_suiteP->ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(aboutImage)));
        aboutImage = nullptr;
        if (err == PF_Err_NONE) {
            err = release;
        }
    }
    warningFont.reset();
    notInitializedFont.reset();
    adapterFont.reset();
    labelFont.reset();
    box.reset();
    background.reset();

    const PF_Err release = drawbotSuites.release();
    const PF_Err result = err != PF_Err_NONE ? err : release;
    if (result == PF_Err_NONE) {
        extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    }
    return result;
}
