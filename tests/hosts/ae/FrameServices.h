#pragma once
// The test host's frame services: what After Effects and Premiere Pro give a frame command.
//
// A `RenderJob` is one render of one frame: an input and an output layer (HostLayer), the
// parameter values for this render, the request the pre-render command is answered with, failure
// knobs and a record of the calls it received. Its address is the effect reference of its
// commands, so the callbacks know which render calls them; any number of jobs may render at once
// on their own threads (the effect declares threaded rendering).
//
// Served here: the interaction callbacks checkout_param / checkin_param, the pre-render
// checkout_layer, the smart-render checkout_layer_pixels / checkin_layer_pixels / checkout_output,
// the "PF World Suite" version 2 (PF_GetPixelFormat of the layers the host handed out) and the
// pixel format behind Premiere's "PF Pixel Format Suite" (`pixelFormatOf`).
//
// Parameter values: checkout_param fills the definition the plug-in registered at that index
// (recorded by add_param) with the current value: the job's own value when it has one, else the
// process-wide table (`setParamValue`, also set from the command line), else the registered
// default. Values are given as the user sees them: slider integers, fixed sliders in their units
// (stored as 16.16), float sliders, popups by their 1-based choice; any value is passed on, out of
// range or not, the integer forms rounded and held to 32 bits. Index 0 is the input layer.
//
// Knobs: `fail[<call>] = error` makes every call of that name return the error (517 included)
// without doing anything; "checkout_param:<index>" fails one parameter only.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectExtras.h"
#include "HostLayer.h"

namespace aehost {

class Host;

void setParamValue(PF_ParamIndex index, double value);
void clearParamValues();

struct RenderJob {
    RenderJob(HostLayer& input, HostLayer& output);
    ~RenderJob();
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    PF_ProgPtr effectRef() { return reinterpret_cast<PF_ProgPtr>(this); }
    static RenderJob* fromRef(PF_ProgPtr ref);

    HostLayer* input;
    HostLayer* output;
    std::map<PF_ParamIndex, double> params;
    std::map<std::string, PF_Err> fail;
    // The answer to checkout_layer; by default the whole input layer.
    std::optional<PF_CheckoutResult> checkoutResult;
    // in_data for this render: sizes default to the input layer's, downsampling to 1/1.
    std::optional<A_long> width, height;
    PF_RationalScale downsampleX{1, 1}, downsampleY{1, 1};

    // What the plug-in did (guarded by `mutex`).
    mutable std::mutex mutex;
    std::vector<std::string> calls;  // every callback by name, in order
    std::vector<PF_RenderRequest> requests;
    int layerCheckouts = 0, layerCheckins = 0, outputCheckouts = 0;
    int paramCheckouts = 0, paramCheckins = 0;

    // Called by the callbacks (mutex held by the caller for `record`).
    PF_Err injected(const std::string& call);
    std::vector<std::string> callsSnapshot() const;
    int outstandingLayers() const;
    int outstandingParams() const;

    // The layer definition handed to the plain render command as params[0].
    PF_ParamDef inputParam{};
    PF_ParamDef* paramList[1] = {&inputParam};
};

// in_data for one render of `job`: the host's own with the job's effect reference and sizes.
PF_InData renderInData(Host& host, RenderJob& job);

// Smart pre-render then smart render, as After Effects runs a frame. `preOutput` starts empty
// (or as given) and holds the pre-render's rectangles afterwards.
struct SmartResult {
    PF_Err preRender = 0;
    PF_Err render = 0;
    PF_PreRenderOutput preOutput{};
    PF_RenderRequest request{};
    PF_OutData outData{};
};
SmartResult runSmartRender(Host& host, RenderJob& job);
PF_Err runPreRender(Host& host, RenderJob& job, PF_PreRenderOutput& output, const PF_RenderRequest& request);
PF_Err runSmartRenderOnly(Host& host, RenderJob& job, PF_OutData* outData = nullptr);
// The plain render command (Premiere Pro's path, or any host without smart render).
PF_Err runRender(Host& host, RenderJob& job, PF_OutData* outData = nullptr);

// The pixel format of a world the host handed out (false for any other pointer).
bool pixelFormatOf(const PF_EffectWorld* world, PF_PixelFormat& format);
// Answers a pixel-format query (`call` names it for the record and the knobs) for a world the
// host handed out; PF_Err_BAD_CALLBACK_PARAM for any other pointer.
PF_Err answerPixelFormat(const char* call, const PF_EffectWorld* world, PF_PixelFormat* format);

}  // namespace aehost
