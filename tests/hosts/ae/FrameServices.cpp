/*
 * Connects the effect's callbacks to the render that caused them. Each live RenderJob registers
 * its address and its layers' worlds in process-wide tables; a callback looks its job up there
 * from the effect reference or world pointer it receives, then records the call, applies an
 * injected failure and answers from the job's layers and values. The run functions build in_data
 * and the extras for one command and send it through Host::commandWith, so the callbacks arrive
 * while those stack objects are alive. A job must outlive its commands, since the lookup hands out
 * a plain pointer after releasing the table's lock.
 */
#include "FrameServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "SuiteFamily.h"

namespace aehost {

namespace {

// Guards the three containers below. Callbacks here take it and a job's own mutex one after the
// other, not nested; keep it so, or two threads may wait on each other.
std::mutex gMutex;
std::set<RenderJob*> gJobs;
// Keyed by address, not by content: a copy of a world struct made by the plug-in is not found.
std::map<const PF_EffectWorld*, RenderJob*> gWorlds;
std::map<PF_ParamIndex, double> gParams;

// The reference is only compared with the registered addresses and not dereferenced, so a command
// sent with some other effect reference gives null here.
RenderJob* jobOf(PF_ProgPtr ref) {
    std::lock_guard<std::mutex> guard(gMutex);
    auto* job = reinterpret_cast<RenderJob*>(ref);
    return gJobs.count(job) != 0 ? job : nullptr;
}

RenderJob* jobOfWorld(const PF_EffectWorld* world) {
    std::lock_guard<std::mutex> guard(gMutex);
    const auto found = gWorlds.find(world);
    return found != gWorlds.end() ? found->second : nullptr;
}

// The latest definition the plug-in registered at `index`.
bool registeredParam(PF_ParamIndex index, PF_ParamDef& def) {
    const auto params = Host::current().interaction().addedParams();
    // Searched from the back, so an index registered twice yields its newer definition.
    for (auto it = params.rbegin(); it != params.rend(); ++it) {
        if (it->index == index) {
            def = it->def();
            return true;
        }
    }
    return false;
}

// A value as a 32-bit integer of a definition holds it, rounded: beyond that range the nearest
// end, as a host's own storage keeps it (a NaN has no integer form and becomes 0).
A_long asInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double lowest = std::numeric_limits<A_long>::min();
    const double highest = std::numeric_limits<A_long>::max();
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. Clamping comes before the
    // cast because converting an out-of-range double to an integer is undefined; 3e9 becomes
    // 2147483647. A double holds both limits exactly.
    return static_cast<A_long>(std::clamp(std::round(value), lowest, highest));
}

void applyValue(PF_ParamDef& def, double value) {
    switch (def.param_type) {
        case PF_Param_SLIDER:
            def.u.sd.value = asInteger(value);
            break;
        case PF_Param_FIX_SLIDER:
            // 16.16 fixed point: 1.5 is stored as 98304. The product is what gets clamped, so
            // 40000 ends just below 32768.
            def.u.fd.value = asInteger(value * 65536.0);
            break;
        case PF_Param_FLOAT_SLIDER:
            def.u.fs_d.value = value;
            break;
        case PF_Param_POPUP:
            def.u.pd.value = asInteger(value);
            break;
        // Other parameter types keep the definition as it was registered; a value set for them has
        // no effect.
        default:
            break;
    }
}

void applyDefault(PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_SLIDER:
            def.u.sd.value = def.u.sd.dephault;
            break;
        case PF_Param_FIX_SLIDER:
            // The registered default is already in 16.16 form, so it is copied without scaling,
            // unlike a value in applyValue.
            def.u.fd.value = def.u.fd.dephault;
            break;
        case PF_Param_FLOAT_SLIDER:
            def.u.fs_d.value = static_cast<double>(def.u.fs_d.dephault);
            break;
        case PF_Param_POPUP:
            def.u.pd.value = def.u.pd.dephault;
            break;
        default:
            break;
    }
}

// ---- Interaction callbacks ----------------------------------------------------------------------
extern "C" PF_Err frameCheckoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long, A_long, A_u_long,
                                     PF_ParamDef* param) {
    // Comes before the job lookup, so a call that throws leaves no entry in the job's record.
    Host::current().throwIfAsked("checkout_param");
    RenderJob* job = jobOf(ref);
    if (param == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::optional<double> value;
    if (job != nullptr) {
        std::lock_guard<std::mutex> guard(job->mutex);
        job->calls.push_back("checkout_param:" + std::to_string(index));
        // The failure for one index is looked up before the general one. With both set,
        // "checkout_param:3" decides for index 3 and "checkout_param" for the rest.
        if (const PF_Err err = job->injected("checkout_param:" + std::to_string(index)); err != PF_Err_NONE) {
            return err;
        }
        if (const PF_Err err = job->injected("checkout_param"); err != PF_Err_NONE) {
            return err;
        }
        // Copied out while the lock is held, because the rest of the lookup runs without the job's
        // mutex.
        if (const auto own = job->params.find(index); own != job->params.end()) {
            value = own->second;
        }
    }
    PF_ParamDef def{};
    // Only the input layer needs a job. Other indexes also work for commands outside a render,
    // with the process-wide value or the registered default.
    if (index == 0) {
        if (job == nullptr) {
            return PF_Err_INVALID_INDEX;
        }
        def.param_type = PF_Param_LAYER;
        def.u.ld = job->input->world();
    } else {
        if (!registeredParam(index, def)) {
            return PF_Err_INVALID_INDEX;
        }
        if (!value) {
            std::lock_guard<std::mutex> guard(gMutex);
            if (const auto global = gParams.find(index); global != gParams.end()) {
                value = global->second;
            }
        }
        if (value) {
            applyValue(def, *value);
        } else {
            applyDefault(def);
        }
    }
    *param = def;
    // Counted only once the definition has been delivered; a checkout that failed earlier leaves
    // nothing to check in.
    if (job != nullptr) {
        std::lock_guard<std::mutex> guard(job->mutex);
        ++job->paramCheckouts;
    }
    return PF_Err_NONE;
}

extern "C" PF_Err frameCheckinParam(PF_ProgPtr ref, PF_ParamDef* param) {
    Host::current().throwIfAsked("checkin_param");
    if (param == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (RenderJob* job = jobOf(ref)) {
        std::lock_guard<std::mutex> guard(job->mutex);
        job->calls.emplace_back("checkin_param");
        // An injected failure returns before the count, so the parameter still shows as
        // outstanding.
        if (const PF_Err err = job->injected("checkin_param"); err != PF_Err_NONE) {
            return err;
        }
        ++job->paramCheckins;
    }
    return PF_Err_NONE;
}

// ---- Pre-render and smart-render callbacks ------------------------------------------------------
extern "C" PF_Err frameCheckoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long checkoutId,
                                     const PF_RenderRequest* req, A_long, A_long, A_u_long,
                                     PF_CheckoutResult* result) {
    Host::current().throwIfAsked("checkout_layer");
    RenderJob* job = jobOf(ref);
    // The input layer under checkout id 0 is the only layer on offer. A call refused here is not
    // recorded.
    if (job == nullptr || req == nullptr || result == nullptr || index != 0 || checkoutId != 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(job->mutex);
    job->calls.emplace_back("checkout_layer");
    // Stored before the injected failure is applied, so a test can inspect the request of a
    // failing checkout too.
    job->requests.push_back(*req);
    if (const PF_Err err = job->injected("checkout_layer"); err != PF_Err_NONE) {
        return err;
    }
    if (job->checkoutResult) {
        *result = *job->checkoutResult;
    } else {
        // Default answer: the whole input at square pixels. A 1920x1080 layer gives {0, 0, 1920,
        // 1080} for both rectangles, whatever area was requested.
        std::memset(result, 0, sizeof *result);
        result->result_rect = {0, 0, job->input->width(), job->input->height()};
        result->max_result_rect = result->result_rect;
        result->par = {1, 1};
        result->ref_width = job->input->width();
        result->ref_height = job->input->height();
    }
    return PF_Err_NONE;
}

// Accepts the call without looking at the data and without recording it.
extern "C" PF_Err frameGuidMixIn(PF_ProgPtr, A_u_long, const void*) {
    return PF_Err_NONE;
}

extern "C" PF_Err frameCheckoutLayerPixels(PF_ProgPtr ref, A_long checkoutId, PF_EffectWorld** pixels) {
    Host::current().throwIfAsked("checkout_layer_pixels");
    RenderJob* job = jobOf(ref);
    if (job == nullptr || pixels == nullptr || checkoutId != 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The plug-in receives a pointer to the job's own input world, not a copy, so writing through
    // it changes the test's layer.
    std::lock_guard<std::mutex> guard(job->mutex);
    job->calls.emplace_back("checkout_layer_pixels");
    if (const PF_Err err = job->injected("checkout_layer_pixels"); err != PF_Err_NONE) {
        return err;
    }
    *pixels = &job->input->world();
    ++job->layerCheckouts;
    return PF_Err_NONE;
}

extern "C" PF_Err frameCheckinLayerPixels(PF_ProgPtr ref, A_long checkoutId) {
    Host::current().throwIfAsked("checkin_layer_pixels");
    RenderJob* job = jobOf(ref);
    if (job == nullptr || checkoutId != 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(job->mutex);
    job->calls.emplace_back("checkin_layer_pixels");
    if (const PF_Err err = job->injected("checkin_layer_pixels"); err != PF_Err_NONE) {
        return err;
    }
    // Capped at the number of checkouts: one checkout followed by two check-ins leaves 0
    // outstanding, not -1. The surplus call still appears in `calls`.
    if (job->layerCheckins < job->layerCheckouts) {
        ++job->layerCheckins;
    }
    return PF_Err_NONE;
}

extern "C" PF_Err frameCheckoutOutput(PF_ProgPtr ref, PF_EffectWorld** output) {
    Host::current().throwIfAsked("checkout_output");
    RenderJob* job = jobOf(ref);
    if (job == nullptr || output == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(job->mutex);
    job->calls.emplace_back("checkout_output");
    if (const PF_Err err = job->injected("checkout_output"); err != PF_Err_NONE) {
        return err;
    }
    *output = &job->output->world();
    ++job->outputCheckouts;
    return PF_Err_NONE;
}

// One pair of tables serves all jobs, since the functions find their job through the effect
// reference. The entries are positional and must follow the order of the SDK structs.
PF_PreRenderCallbacks gPreRenderCallbacks = {frameCheckoutLayer, frameGuidMixIn};
PF_SmartRenderCallbacks gSmartRenderCallbacks = {frameCheckoutLayerPixels, frameCheckinLayerPixels,
                                                 frameCheckoutOutput};

// ---- "PF World Suite" 2 -------------------------------------------------------------------------
extern "C" PF_Err worldNewWorld(PF_ProgPtr, A_long, A_long, PF_Boolean, PF_PixelFormat, PF_EffectWorld*) {
    // Worlds cannot be created through this suite; the slot is filled so that a call returns an
    // error instead of jumping through a null pointer.
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
extern "C" PF_Err worldDisposeWorld(PF_ProgPtr, PF_EffectWorld*) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
extern "C" PF_Err worldGetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
    return answerPixelFormat("PF_GetPixelFormat", world, format);
}

const PF_WorldSuite2 kWorldSuite = {worldNewWorld, worldDisposeWorld, worldGetPixelFormat};

// Besides adding the suite, this points the parameter callbacks of the host's interaction table at
// the job-aware versions above.
const SuiteFamily kWorldFamily("PF World Suite", [](Host& host) {
    host.suites().add(kPFWorldSuite, kPFWorldSuiteVersion2, &kWorldSuite);
    host.interaction().table().checkout_param = frameCheckoutParam;
    host.interaction().table().checkin_param = frameCheckinParam;
});

}  // namespace

// Applies to the whole process and stays until overwritten or cleared, so it carries over from one
// job to the next. A job's own entry in `params` wins over it.
void setParamValue(PF_ParamIndex index, double value) {
    std::lock_guard<std::mutex> guard(gMutex);
    gParams[index] = value;
}

void clearParamValues() {
    std::lock_guard<std::mutex> guard(gMutex);
    gParams.clear();
}

// Both layers must outlive the job, because the destructor asks them for their worlds again. Use a
// layer in one live job at a time: a second job on it takes over the table entry, and whichever
// job ends first removes it.
RenderJob::RenderJob(HostLayer& in, HostLayer& out) : input(&in), output(&out) {
    inputParam.param_type = PF_Param_LAYER;
    inputParam.u.ld = in.world();
    std::lock_guard<std::mutex> guard(gMutex);
    gJobs.insert(this);
    gWorlds[&in.world()] = this;
    gWorlds[&out.world()] = this;
    // inputParam holds a copy of the world at its own address. The plain render command hands out
    // that copy, so a pixel-format query on it needs an entry of its own.
    gWorlds[&inputParam.u.ld] = this;
}

RenderJob::~RenderJob() {
    std::lock_guard<std::mutex> guard(gMutex);
    gJobs.erase(this);
    gWorlds.erase(&input->world());
    gWorlds.erase(&output->world());
    gWorlds.erase(&inputParam.u.ld);
}

RenderJob* RenderJob::fromRef(PF_ProgPtr ref) {
    return jobOf(ref);
}

// Takes no lock, since the callbacks call it with `mutex` held and std::mutex is not recursive. An
// entry of PF_Err_NONE acts like no entry.
PF_Err RenderJob::injected(const std::string& call) {
    const auto found = fail.find(call);
    return found != fail.end() ? found->second : PF_Err_NONE;
}

std::vector<std::string> RenderJob::callsSnapshot() const {
    std::lock_guard<std::mutex> guard(mutex);
    return calls;
}

int RenderJob::outstandingLayers() const {
    std::lock_guard<std::mutex> guard(mutex);
    return layerCheckouts - layerCheckins;
}

int RenderJob::outstandingParams() const {
    std::lock_guard<std::mutex> guard(mutex);
    // Check-ins are not capped here, so a negative result means more check-ins than checkouts.
    return paramCheckouts - paramCheckins;
}

bool pixelFormatOf(const PF_EffectWorld* world, PF_PixelFormat& format) {
    RenderJob* job = jobOfWorld(world);
    if (job == nullptr) {
        return false;
    }
    // Anything but the output world is the input or the inputParam copy of it, and both have the
    // input's format.
    format = world == &job->output->world() ? job->output->format() : job->input->format();
    return true;
}

PF_Err answerPixelFormat(const char* call, const PF_EffectWorld* world, PF_PixelFormat* format) {
    Host::current().throwIfAsked(call);
    if (format == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // An unknown world has no job to record the call in; it goes straight to the error below. The
    // job's mutex is released before pixelFormatOf takes the table's lock.
    if (RenderJob* job = jobOfWorld(world)) {
        std::lock_guard<std::mutex> guard(job->mutex);
        job->calls.emplace_back(call);
        if (const PF_Err err = job->injected(call); err != PF_Err_NONE) {
            return err;
        }
    }
    return pixelFormatOf(world, *format) ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_InData renderInData(Host& host, RenderJob& job) {
    PF_InData in = host.inData();
    in.effect_ref = job.effectRef();
    // Downsampling does not scale the sizes. A half-resolution render of a 1920-wide layer needs
    // both `width` set to 960 and `downsampleX` set to 1/2.
    in.width = job.width.value_or(job.input->width());
    in.height = job.height.value_or(job.input->height());
    in.downsample_x = job.downsampleX;
    in.downsample_y = job.downsampleY;
    in.extent_hint = {0, 0, in.width, in.height};
    return in;
}

PF_Err runPreRender(Host& host, RenderJob& job, PF_PreRenderOutput& output, const PF_RenderRequest& request) {
    PF_InData in = renderInData(host, job);
    PF_OutData out = host.outData();
    PF_PreRenderInput input{};
    input.output_request = request;
    // Bits per channel from bytes per four-channel pixel: 4 bytes give 8, 8 give 16 and 16 give
    // 32.
    input.bitdepth = static_cast<short>(HostLayer::bytesPerPixel(job.output->format()) * 2);
    PF_PreRenderExtra extra{&input, &output, &gPreRenderCallbacks};
    return host.commandWith(PF_Cmd_SMART_PRE_RENDER, in, out, &extra);
}

PF_Err runSmartRenderOnly(Host& host, RenderJob& job, PF_OutData* outData) {
    PF_InData in = renderInData(host, job);
    PF_OutData out = host.outData();
    PF_SmartRenderInput input{};
    input.output_request.rect = {0, 0, job.output->width(), job.output->height()};
    input.output_request.channel_mask = PF_ChannelMask_ARGB;
    PF_SmartRenderExtra extra{&input, &gSmartRenderCallbacks};
    const PF_Err err = host.commandWith(PF_Cmd_SMART_RENDER, in, out, &extra);
    // Handed back on failure too, so a test can read the message or flags that came with an error.
    if (outData != nullptr) {
        *outData = out;
    }
    return err;
}

SmartResult runSmartRender(Host& host, RenderJob& job) {
    SmartResult result;
    result.request.rect = {0, 0, job.output->width(), job.output->height()};
    result.request.channel_mask = PF_ChannelMask_ARGB;
    result.preRender = runPreRender(host, job, result.preOutput, result.request);
    // Sent whatever the pre-render returned. The two errors are kept apart, so a test has to check
    // both.
    result.render = runSmartRenderOnly(host, job, &result.outData);
    return result;
}

PF_Err runRender(Host& host, RenderJob& job, PF_OutData* outData) {
    PF_InData in = renderInData(host, job);
    PF_OutData out = host.outData();
    // Copied again because the layer's world may have changed since the job was built. The address
    // stays the same, so the table entry remains valid.
    job.inputParam.u.ld = job.input->world();
    const PF_Err err = host.commandWith(PF_Cmd_RENDER, in, out, nullptr, job.paramList, &job.output->world());
    if (outData != nullptr) {
        *outData = out;
    }
    return err;
}

}  // namespace aehost
