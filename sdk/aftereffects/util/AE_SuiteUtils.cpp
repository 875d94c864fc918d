// The suite utilities (see AE_SuiteUtils.h for what each one promises).
#include "AE_SuiteUtils.h"

namespace {

// Names one host suite for both acquiring and releasing it, so the two calls cannot disagree on
// name or version. The rows of the table below are indexed directly by slot number: adding,
// removing or moving a row means changing the slot list in the same way.
struct SuiteId {
    const char* name;
    int version;
};

// In the order of AEGP_SuiteHandler's slots.
constexpr SuiteId kHandlerSuites[] = {
    {kPFHandleSuite, kPFHandleSuiteVersion1},
    {kPFANSISuite, kPFANSISuiteVersion1},
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3},
    {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1},
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1},
    {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
};

}  // namespace

// Rejects a null basic suite at once. Because a throwing constructor means the destructor never
// runs, the other methods can use `basic_` without testing it again.
AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {
    if (basic_ == nullptr) {
        MissingSuiteError();
    }
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Suites are acquired on first use, so a null slot was never taken from the host and must
        // not be released.
        if (suites_[slot] != nullptr) {
            basic_->ReleaseSuite(kHandlerSuites[slot].name, kHandlerSuites[slot].version);
        }
    }
}

void AEGP_SuiteHandler::MissingSuiteError() {
    // The cast fixes the type of the thrown object: a `catch` clause matches on type without
    // integer conversions, so a handler for `PF_Err` would not catch a differently typed
    // enumerator.
    throw static_cast<PF_Err>(PF_Err_BAD_CALLBACK_PARAM);
}

// Returns the cached table for a slot, asking the host only the first time. Later calls reuse the
// pointer, which leaves exactly one acquisition per filled slot for the destructor to release.
const void* AEGP_SuiteHandler::acquire(Slot slot) const {
    if (suites_[slot] == nullptr) {
        const void* suite = nullptr;
        const SPErr err =
            basic_->AcquireSuite(kHandlerSuites[slot].name, kHandlerSuites[slot].version, &suite);
        if (err != 0 || suite == nullptr) {
            if (err == 0) {
                // A table of NULL was still handed out: give it back before failing.
                basic_->ReleaseSuite(kHandlerSuites[slot].name, kHandlerSuites[slot].version);
            }
            MissingSuiteError();
        }
        // Stored only after both checks pass. A failed attempt leaves the slot null, so the next
        // call asks the host again and the destructor skips it.
        suites_[slot] = suite;
    }
    return suites_[slot];
}

// The tables are the host's; the plug-in calls through them and never writes to them.
PF_HandleSuite1* AEGP_SuiteHandler::HandleSuite1() const {
    // `acquire` returns an untyped pointer, so the compiler cannot check that the slot and the
    // cast belong together. Keep the slot, its table row and the type named here in step.
    return const_cast<PF_HandleSuite1*>(static_cast<const PF_HandleSuite1*>(acquire(kHandle)));
}
PF_ANSICallbacksSuite1* AEGP_SuiteHandler::ANSICallbacksSuite1() const {
    return const_cast<PF_ANSICallbacksSuite1*>(static_cast<const PF_ANSICallbacksSuite1*>(acquire(kANSI)));
}
AEGP_UtilitySuite3* AEGP_SuiteHandler::UtilitySuite3() const {
    return const_cast<AEGP_UtilitySuite3*>(static_cast<const AEGP_UtilitySuite3*>(acquire(kUtility)));
}
PF_EffectCustomUISuite1* AEGP_SuiteHandler::EffectCustomUISuite1() const {
    return const_cast<PF_EffectCustomUISuite1*>(
        static_cast<const PF_EffectCustomUISuite1*>(acquire(kCustomUI)));
}
DRAWBOT_DrawbotSuite1* AEGP_SuiteHandler::DrawbotSuiteCurrent() const {
    return const_cast<DRAWBOT_DrawbotSuite1*>(static_cast<const DRAWBOT_DrawbotSuite1*>(acquire(kDraw)));
}
DRAWBOT_SupplierSuite1* AEGP_SuiteHandler::SupplierSuiteCurrent() const {
    return const_cast<DRAWBOT_SupplierSuite1*>(
        static_cast<const DRAWBOT_SupplierSuite1*>(acquire(kSupplier)));
}
// This table is version 2, while the other three Drawbot tables are version 1. Moving to another
// version means changing the row in `kHandlerSuites`, the return type and both casts together.
DRAWBOT_SurfaceSuite2* AEGP_SuiteHandler::SurfaceSuiteCurrent() const {
    return const_cast<DRAWBOT_SurfaceSuite2*>(static_cast<const DRAWBOT_SurfaceSuite2*>(acquire(kSurface)));
}
DRAWBOT_PathSuite1* AEGP_SuiteHandler::PathSuiteCurrent() const {
    return const_cast<DRAWBOT_PathSuite1*>(static_cast<const DRAWBOT_PathSuite1*>(acquire(kPath)));
}

namespace aefx_detail {

// Asks the host to show a message to the user. The flag is OR-ed in so that flags already set
// survive.
void reportSuiteError(PF_InData* in_data, PF_OutData* out_data, const char* message) {
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    // Without the host's `sprintf` callback the flag stays set but `return_msg` is left as it was.
    if (in_data->utils != nullptr && in_data->utils->ansi.sprintf != nullptr) {
        // The text is passed as an argument to "%s", so a percent sign in it is copied and not
        // read as a conversion.
        in_data->utils->ansi.sprintf(out_data->return_msg, "%s", message);
    }
}

}  // namespace aefx_detail

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int version,
                         const char* error_stringPC0, void** suite) {
    const void* table = nullptr;
    *suite = nullptr;
    if (in_data->pica_basicP != nullptr) {
        const SPErr err = in_data->pica_basicP->AcquireSuite(name, version, &table);
        if (err == 0 && table == nullptr) {
            // The host counts an acquisition that handed out no table: give it back, since the
            // caller gets nothing it would release.
            in_data->pica_basicP->ReleaseSuite(name, version);
        }
    }
    if (table == nullptr) {
        aefx_detail::reportSuiteError(in_data, out_data,
                                      error_stringPC0 != nullptr ? error_stringPC0 : kAEFXAcquireSuiteError);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *suite = const_cast<void*>(table);
    return PF_Err_NONE;
}

// Fails only when there is no basic suite to call; the host's own result from the release is not
// passed on.
PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int version,
                         const char* error_stringPC0) {
    if (in_data->pica_basicP == nullptr) {
        aefx_detail::reportSuiteError(in_data, out_data,
                                      error_stringPC0 != nullptr ? error_stringPC0 : kAEFXReleaseSuiteError);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    in_data->pica_basicP->ReleaseSuite(name, version);
    return PF_Err_NONE;
}

// Acquires the four Drawbot suites in turn and stops at the first failure, returning its error.
// Fields after the failing one are not written, so use the structure only when the result is
// `PF_Err_NONE`.
PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP) {
    if (suitesP == nullptr) {
        aefx_detail::reportSuiteError(in_data, out_data,
                                      "NULL suite pointer passed to AEFX_AcquireDrawbotSuites");
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    void* suite = nullptr;
    PF_Err err = AEFX_AcquireSuite(in_data, out_data, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1,
                                   nullptr, &suite);
    // Stored before `err` is tested: `AEFX_AcquireSuite` nulls `suite` on failure, so the field
    // becomes null instead of keeping an old value.
    suitesP->drawbot_suiteP = static_cast<DRAWBOT_DrawbotSuite1*>(suite);
    if (err == PF_Err_NONE) {
        err = AEFX_AcquireSuite(in_data, out_data, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1,
                                nullptr, &suite);
        suitesP->supplier_suiteP = static_cast<DRAWBOT_SupplierSuite1*>(suite);
    }
    if (err == PF_Err_NONE) {
        err = AEFX_AcquireSuite(in_data, out_data, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2,
                                nullptr, &suite);
        suitesP->surface_suiteP = static_cast<DRAWBOT_SurfaceSuite2*>(suite);
    }
    if (err == PF_Err_NONE) {
        err = AEFX_AcquireSuite(in_data, out_data, kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, nullptr,
                                &suite);
        suitesP->path_suiteP = static_cast<DRAWBOT_PathSuite1*>(suite);
    }
    return err;
}

// Releases all four suites unconditionally, so it pairs with an `AEFX_AcquireDrawbotSuites` call
// that succeeded. The result is `PF_Err_NONE` whatever the single releases return.
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data) {
    AEFX_ReleaseSuite(in_data, out_data, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, nullptr);
    AEFX_ReleaseSuite(in_data, out_data, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, nullptr);
    AEFX_ReleaseSuite(in_data, out_data, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, nullptr);
    AEFX_ReleaseSuite(in_data, out_data, kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, nullptr);
    return PF_Err_NONE;
}

// Grows `dst` to the bounding box of both rectangles. For example, `dst` left 0, top 0, right 10,
// bottom 10 and `src` left 5, top -5, right 20, bottom 8 give left 0, top -5, right 20, bottom 10.
void UnionLRect(const PF_LRect* src, PF_LRect* dst) {
    // Zero or negative width or height counts as empty. Empty rectangles are kept out of the
    // min/max step because their coordinates would still stretch the result, for instance towards
    // the origin.
    const auto empty = [](const PF_LRect* r) { return r->left >= r->right || r->top >= r->bottom; };
    // An empty `dst` takes `src` as it is, even if that is empty too, so a zeroed rectangle can
    // start an accumulation.
    if (empty(dst)) {
        *dst = *src;
    } else if (!empty(src)) {
        dst->left = src->left < dst->left ? src->left : dst->left;
        dst->top = src->top < dst->top ? src->top : dst->top;
        dst->right = src->right > dst->right ? src->right : dst->right;
        dst->bottom = src->bottom > dst->bottom ? src->bottom : dst->bottom;
    }
}
