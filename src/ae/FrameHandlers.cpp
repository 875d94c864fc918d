// The frame commands: smart pre-render, smart render and the plain render command (with its
// Premiere Pro branch). Host results follow the adapter's rule (logHostResult): anything but 0
// and 517 is logged; 517 passes silently. The render handlers skip the frame after any failed
// host call and return the first failure; every checked-out input is checked back in.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "AE_SuiteUtils.h"
#include "ErrorNames.h"
#include "FrameHandlers.h"
#include "Logger.h"
#include "RenderUnified.h"
#include "RequiredSuite.h"

using fringelux::ae::logHostResult;
using fringelux::ae::requireSuite;

namespace {

// ceil(size x num / den) in double precision, as a 32-bit integer. A zero denominator counts as
// full resolution and the value is held to the 32-bit range, so no conversion is undefined.
A_long scaledSize(A_long size, const PF_RationalScale& scale) {
    const double den = scale.den == 0 ? 1.0 : static_cast<double>(scale.den);
    const double value = std::ceil(static_cast<double>(size) * static_cast<double>(scale.num) / den);
    return static_cast<A_long>(std::clamp(value, static_cast<double>(std::numeric_limits<A_long>::min()),
                                          static_cast<double>(std::numeric_limits<A_long>::max())));
}

PF_Err unavailable() {
    logger::log(logger::lvl::err) << "Input or Output data is unavailable";
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
}

}  // namespace

PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* /*out_data*/, PF_PreRenderExtra* extra) {
    if (extra == nullptr || extra->input == nullptr || extra->output == nullptr || extra->cb == nullptr ||
        extra->cb->checkout_layer == nullptr) {
        return unavailable();
    }
    PF_RenderRequest request = extra->input->output_request;
    request.preserve_rgb_of_zero_alpha = 1;
    request.field = PF_Field_FRAME;
    request.channel_mask = PF_ChannelMask_ARGB;
    extra->output->flags =
        static_cast<PF_RenderOutputFlags>(extra->output->flags | PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS);

    PF_CheckoutResult checkout{};
    const PF_Err err =
        logHostResult(extra->cb->checkout_layer(in_data->effect_ref, 0, 0, &request, in_data->current_time,
                                                in_data->time_step, in_data->time_scale, &checkout));

    const PF_LRect& max = checkout.max_result_rect;
    if (max.right > max.left || max.top > max.bottom) {
        const PF_LRect whole{0, 0, scaledSize(in_data->width, in_data->downsample_x),
                             scaledSize(in_data->height, in_data->downsample_y)};
        UnionLRect(&whole, &extra->output->result_rect);
        UnionLRect(&whole, &extra->output->max_result_rect);
    } else {
        UnionLRect(&checkout.result_rect, &extra->output->result_rect);
        UnionLRect(&checkout.max_result_rect, &extra->output->max_result_rect);
    }
    return err;
}

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    const auto start = std::chrono::steady_clock::now();
    if (extra == nullptr || extra->cb == nullptr || extra->cb->checkout_layer_pixels == nullptr ||
        extra->cb->checkin_layer_pixels == nullptr || extra->cb->checkout_output == nullptr) {
        return unavailable();
    }
    PF_SmartRenderCallbacks& cb = *extra->cb;
    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    PF_Err err = logHostResult(cb.checkout_layer_pixels(in_data->effect_ref, 0, &input));
    try {
        if (err == PF_Err_NONE) {
            err = logHostResult(cb.checkout_output(in_data->effect_ref, &output));
        }
        if (err == PF_Err_NONE && (input == nullptr || output == nullptr)) {
            err = unavailable();
        }
        AEFX_SuiteScoper<PF_WorldSuite2> worldSuite(in_data, kPFWorldSuite, kPFWorldSuiteVersion2, out_data);
        requireSuite(in_data, out_data, worldSuite);
        if (err == PF_Err_NONE) {
            PF_PixelFormat format = PF_PixelFormat_INVALID;
            err = logHostResult(worldSuite->PF_GetPixelFormat(input, &format));
            if (err == PF_Err_NONE) {
                RenderUnified(in_data, out_data, input, output, format);
            }
        }
    } catch (...) {
        // The command ends with the exception; the input still goes back to the host first.
        cb.checkin_layer_pixels(in_data->effect_ref, 0);
        throw;
    }
    const PF_Err checkin = logHostResult(cb.checkin_layer_pixels(in_data->effect_ref, 0));

    const auto elapsed = std::chrono::steady_clock::now() - start;
    logger::log(logger::lvl::debug) << "[FrameHandlers.cpp:" << __LINE__ << ":SmartRender] SmartRender took "
                                    << std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() /
                                           1000000
                                    << "ms";
    return err != PF_Err_NONE ? err : checkin;
}

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
    PF_LayerDef* input = params != nullptr && params[0] != nullptr ? &params[0]->u.ld : nullptr;
    if (input == nullptr || output == nullptr) {
        return unavailable();
    }
    AEFX_SuiteScoper<PF_WorldSuite2> worldSuite(in_data, kPFWorldSuite, kPFWorldSuiteVersion2, out_data);
    requireSuite(in_data, out_data, worldSuite);
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    const PF_Err err = logHostResult(worldSuite->PF_GetPixelFormat(input, &format));

    if (in_data->appl_id == PF_APPL_ID_PREMIERE) {
        AEFX_SuiteScoper<PF_PixelFormatSuite1> pixelFormats(in_data, kPFPixelFormatSuite,
                                                            kPFPixelFormatSuiteVersion1, out_data);
        requireSuite(in_data, out_data, pixelFormats);
        PrPixelFormat premiereFormat = PF_PixelFormat_INVALID;
        pixelFormats->GetPixelFormat(input, &premiereFormat);
        format = premiereFormat;
    }
    if (err == PF_Err_NONE) {
        RenderUnified(in_data, out_data, input, output, format);
    }
    return err;
}
