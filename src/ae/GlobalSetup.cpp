// Global set-up and set-down: version and flags, log naming, analytics and the crash handler, the
// global data with the About image, the host-specific registration and the GPU engine.
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "AE_SuiteUtils.h"
#include "AboutImage.h"
#include "AdapterAnalyticsConfig.h"
#include "Analytics.h"
#include "BuildIdentity.h"
#include "Commands.h"
#include "ErrorNames.h"
#include "GlobalData.h"
#include "Logger.h"
#include "PluginInfo.h"
#include "RequiredSuite.h"
#include "engine.h"

namespace fringelux::ae {
namespace {

std::string hostVersion(const PF_InData* in_data) {
    return std::to_string(in_data->version.major) + "." + std::to_string(in_data->version.minor);
}

// Gives the host back what a set-up that does not complete has taken from it: the global data
// handle (locked) and the About image's pixels. Released by `handOver` once the host owns them.
class SetupGuard {
public:
    explicit SetupGuard(const PF_HandleSuite1* handles) : handles_(handles) {}
    // The pixels are disposed here because the record is a plain struct that does not free them;
    // the record itself goes with image_ after this body. The global handle is unlocked before its
    // disposal, but only if the lock was reached.
    ~SetupGuard() {
        if (image_ != nullptr && image_->pixels != nullptr) {
            handles_->host_dispose_handle(image_->pixels);
        }
        if (global_ != nullptr) {
            if (locked_) {
                handles_->host_unlock_handle(global_);
            }
            handles_->host_dispose_handle(global_);
        }
    }
    SetupGuard(const SetupGuard&) = delete;
    SetupGuard& operator=(const SetupGuard&) = delete;

    void global(PF_Handle handle) { global_ = handle; }
    void locked() { locked_ = true; }
    // Replacing a record deletes the old struct but not the pixels it refers to; only the
    // destructor disposes those.
    void image(std::unique_ptr<DrawbotCachedImage> record) { image_ = std::move(record); }
    DrawbotCachedImage* image() const { return image_.get(); }

    // Leaves the guard empty, so its destructor then does nothing. The handle is passed on still
    // locked, and GlobalSetdown undoes that lock.
    PF_Handle handOver() {
        image_.release();  // now owned by the global data
        PF_Handle handle = global_;
        global_ = nullptr;
        return handle;
    }

private:
    const PF_HandleSuite1* handles_;
    PF_Handle global_ = nullptr;
    bool locked_ = false;
    std::unique_ptr<DrawbotCachedImage> image_;
};

void offerPremierePixelFormats(PF_InData* in_data, PF_OutData* out_data) {
    AEFX_SuiteScoper<PF_PixelFormatSuite1> formats(in_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1,
                                                   out_data);
    requireSuite(in_data, out_data, formats);
    formats->ClearSupportedPixelFormats(in_data->effect_ref);
    formats->AddSupportedPixelFormat(in_data->effect_ref, PF_PixelFormat_ARGB32);
}

// The true argument lets the scoper come back empty when the host lacks this suite instead of
// throwing, hence the null check; the button name is optional and its absence does not fail
// set-up.
void nameOptionsButton(PF_InData* in_data, PF_OutData* out_data) {
    AEFX_SuiteScoper<PF_EffectUISuite1, true> ui(in_data, kPFEffectUISuite, kPFEffectUISuiteVersion1,
                                                 out_data);
    if (ui.get() != nullptr) {
        ui->PF_SetOptionsButtonName(in_data->effect_ref, "About");
    }
}

}  // namespace

// Works through stages that share result. A failed allocation returns at once, a failed image load
// or registration returns before the engine is started, and in those cases the guard gives
// everything back. An engine failure is different: set-up runs to its end, hands the global data
// over and returns the error code.
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data) {
    PF_Err result = PF_Err_NONE;
    out_data->my_version = kVersionWord;
    out_data->out_flags |= kOutFlags;
    out_data->out_flags2 = kOutFlags2;

    logger::set_log_base(kLogBase);
    logger::set_folder(kLogFolder);
    logger::log(logger::lvl::info) << "Welcome!";
    logger::log(logger::lvl::info) << kEffectName << ", v" << kVersionText << " in "
                                   << (isAfterEffects(in_data) ? "AE" : "Premiere") << " v"
                                   << hostVersion(in_data);

    analytics::initialize(adapterAnalyticsConfig(kEffectName, kVersionText, build::kTimestamp));
    analytics::installCrashHandler("");

    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_HandleSuite1* handles = suites.HandleSuite1();
    // Declared after suites, so it is destroyed first and its destructor can still use the handle
    // suite.
    SetupGuard guard(handles);
    PF_Handle globalHandle = handles->host_new_handle(sizeof(GlobalData));
    if (globalHandle == nullptr) {
        logger::log(logger::lvl::err) << "Global Data Handle memory allocation failed";
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    guard.global(globalHandle);
    auto* globalData = static_cast<GlobalData*>(handles->host_lock_handle(globalHandle));
    if (globalData == nullptr) {
        logger::log(logger::lvl::err) << "Global Data memory allocation failed";
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    guard.locked();
    // The zeros count as values: aboutImage reads as empty until the image is loaded, and
    // aegpPluginId stays 0 where no registration takes place, as in Premiere.
    std::memset(static_cast<void*>(globalData), 0, sizeof(GlobalData));

    // The record starts zeroed because a null pixels field tells the guard that there is nothing
    // to dispose. The guard takes it before LoadAboutImage runs, so an exception from there still
    // frees it.
    auto record = std::make_unique<DrawbotCachedImage>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof(DrawbotCachedImage));
    guard.image(std::move(record));
    result = LoadAboutImage(in_data, guard.image());
    if (result == PF_Err_NONE) {
        // The block only borrows the pointer for now; the guard owns the record until handOver, so
        // a later failure frees it once.
        globalData->aboutImage = guard.image();
    } else {
        logHostResult(result);
        logger::log(logger::lvl::err) << "Error loading about image";
        in_data->utils->ansi.strcpy(out_data->return_msg, "Cannot Load Image");
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        guard.image(nullptr);
    }

    if (isPremiere(in_data)) {
        offerPremierePixelFormats(in_data, out_data);
    } else {
        nameOptionsButton(in_data, out_data);
        // Skipped after a failed image load, so that error stays in result and is the one
        // returned.
        if (result == PF_Err_NONE) {
            result = suites.UtilitySuite3()->AEGP_RegisterWithAEGP(nullptr, kEffectName,
                                                                   &globalData->aegpPluginId);
            logHostResult(result);
        }
        logger::log(logger::lvl::trace) << "[GlobalSetup.cpp:" << __LINE__
                                        << ":GlobalSetup] AEGP_PLUGIN_ID: " << globalData->aegpPluginId;
    }

    // Up to here the host has not been given the global data, so returning lets the guard release
    // the handle, the record and the pixels.
    if (result != PF_Err_NONE) {
        return result;
    }

    try {
        auto& engine = qv::gpu::Engine::GetInstance();
        // GetInstance returns a shared engine, so an engine that is already initialized is used as
        // it is.
        if (!engine.initialized) {
            engine.initialize();
        }
        analytics::setGPUInfo(engine.adapterName);
        if (!engine.backendOverride.empty()) {
            analytics::track("gpu_backend_override", {{"value", engine.backendOverride}});
        }
    } catch (const std::exception& e) {
        logger::log(logger::lvl::err) << "Failed to initialize WebGPU engine: " << e.what();
        // Becomes the command's return value, but does not end set-up. Exceptions not derived from
        // std::exception pass this handler and leave the function, with the guard cleaning up.
        result = PF_Err_INVALID_CALLBACK;
    }

    analytics::trackPluginStarted(isAfterEffects(in_data) ? "After Effects" : "Premiere Pro",
                                  hostVersion(in_data));
    // The last step that can matter to ownership: from here on GlobalSetdown has to free the block
    // and the image.
    out_data->global_data = guard.handOver();
    return result;
}

PF_Err GlobalSetdown(PF_InData* in_data) {
    logger::log(logger::lvl::info) << "Clean data";
    analytics::shutdown();
    if (in_data->global_data == nullptr) {
        return PF_Err_NONE;
    }
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_HandleSuite1* handles = suites.HandleSuite1();
    auto* globalData = static_cast<GlobalData*>(handles->host_lock_handle(in_data->global_data));
    // Set-up left the block locked, so it has not moved: a host that refuses this lock still has
    // it at the handle's data pointer, and the About image in it is freed all the same.
    GlobalData* const block =
        globalData != nullptr ? globalData : *reinterpret_cast<GlobalData* const*>(in_data->global_data);
    std::unique_ptr<DrawbotCachedImage> image;
    if (block != nullptr) {
        image.reset(block->aboutImage);
        block->aboutImage = nullptr;
    }
    // The pixels stay unlocked between draw events (LoadAboutImage unlocks them), so they are
    // disposed without an unlock.
    if (image != nullptr && image->pixels != nullptr) {
        handles->host_dispose_handle(image->pixels);
    }
    // Once for the lock just taken and once for the one global set-up kept.
    if (globalData != nullptr) {
        handles->host_unlock_handle(in_data->global_data);
    }
    handles->host_unlock_handle(in_data->global_data);
    handles->host_dispose_handle(in_data->global_data);
    return PF_Err_NONE;
}

}  // namespace fringelux::ae
