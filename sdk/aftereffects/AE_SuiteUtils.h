#pragma once
// Plug-in-side helpers over the host's suites, with the behaviour the published utility sources
// give them (this project's own code):
//
// - `AEGP_SuiteHandler` acquires each suite on first use through the basic suite, caches it and
//   releases every suite it acquired (same name and version) in its destructor. A NULL basic
//   suite, an error result or a NULL table throws the integer `PF_Err` 516
//   (PF_Err_BAD_CALLBACK_PARAM). Not copyable.
// - `AEFX_AcquireSuite` ignores AcquireSuite's result: only a NULL table (or a NULL basic suite)
//   fails, with 516, PF_OutFlag_DISPLAY_ERROR_MESSAGE in out_data->out_flags and the error string
//   (default "Not able to acquire AEFX Suite.") written into out_data->return_msg with the host's
//   sprintf. A NULL table that came with a zero result is released again before it fails, so on
//   failure the caller holds nothing. `AEFX_ReleaseSuite` fails likewise only without a basic
//   suite.
// - `AEFX_AcquireDrawbotSuites` fills the Draw, Supplier, Surface and Path members of a
//   DRAWBOT_Suites record through AEFX_AcquireSuite, stopping at the first failure (a NULL
//   record gives 514 with the flag and its own message); the members acquired are the non-NULL
//   ones. `AEFX_ReleaseDrawbotSuites` releases all four whatever was acquired and returns 0: after
//   a partial acquisition, release the record's non-NULL members one by one instead.
// - `AEFX_SuiteScoper` acquires one suite for its lifetime: only an error result counts (a zero
//   result with a NULL table passes unnoticed); unless a missing suite is allowed it then sets the
//   flag and message when out_data is given and throws the integer 13 (A_Err_MISSING_SUITE). A
//   NULL basic suite is an error of its own, allowed-missing or not: the flag and message when
//   out_data is given, then the integer PF_Err 516 as the other helpers give. It releases only a
//   suite it acquired.
// - `UnionLRect` grows a rectangle to the bounding box of itself and another; empty rectangles
//   (left >= right or top >= bottom) add nothing, and an empty target becomes a copy.
#include "AE_Drawbot.h"
#include "AE_Effect.h"
#include "AE_EffectSuites.h"
#include "SPBasic.h"

inline constexpr const char* kAEFXAcquireSuiteError = "Not able to acquire AEFX Suite.";
inline constexpr const char* kAEFXReleaseSuiteError = "Not able to release AEFX Suite.";

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    PF_HandleSuite1* HandleSuite1() const;                  // "PF Handle Suite" 2
    PF_ANSICallbacksSuite1* ANSICallbacksSuite1() const;    // "PF ANSI Suite" 1
    AEGP_UtilitySuite3* UtilitySuite3() const;              // "AEGP Utility Suite" 7
    PF_EffectCustomUISuite1* EffectCustomUISuite1() const;  // "PF Effect Custom UI Suite" 1
    DRAWBOT_DrawbotSuite1* DrawbotSuiteCurrent() const;     // "DRAWBOT Draw Suite" 1
    DRAWBOT_SupplierSuite1* SupplierSuiteCurrent() const;   // "DRAWBOT Supplier Suite" 1
    DRAWBOT_SurfaceSuite2* SurfaceSuiteCurrent() const;     // "DRAWBOT Surface Suite" 2
    DRAWBOT_PathSuite1* PathSuiteCurrent() const;           // "DRAWBOT Path Suite" 1

    // Throws the integer PF_Err 516; called for every suite that cannot be had.
    [[noreturn]] static void MissingSuiteError();

private:
    enum Slot { kHandle, kANSI, kUtility, kCustomUI, kDraw, kSupplier, kSurface, kPath, kSlotCount };
    const void* acquire(Slot slot) const;

    const SPBasicSuite* basic_;
    mutable const void* suites_[kSlotCount] = {};
};

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int version,
                         const char* error_stringPC0, void** suite);
PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int version,
                         const char* error_stringPC0);
PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP);
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data);

void UnionLRect(const PF_LRect* src, PF_LRect* dst);

namespace aefx_detail {
// Sets the display flag and writes the message with the host's sprintf (when it has one).
void reportSuiteError(PF_InData* in_data, PF_OutData* out_data, const char* message);
}  // namespace aefx_detail

template <class Suite, bool kAllowMissing = false>
class AEFX_SuiteScoper {
public:
    AEFX_SuiteScoper(PF_InData* in_data, const char* name, int version, PF_OutData* out_data = nullptr,
                     const char* error_string = nullptr)
        : in_data_(in_data), name_(name), version_(version) {
        if (in_data->pica_basicP == nullptr) {
            if (out_data != nullptr) {
                aefx_detail::reportSuiteError(
                    in_data, out_data, error_string != nullptr ? error_string : kAEFXAcquireSuiteError);
            }
            throw static_cast<PF_Err>(PF_Err_BAD_CALLBACK_PARAM);
        }
        const void* suite = nullptr;
        const SPErr err = in_data->pica_basicP->AcquireSuite(name, version, &suite);
        if (err != 0) {
            if (!kAllowMissing) {
                if (out_data != nullptr) {
                    aefx_detail::reportSuiteError(
                        in_data, out_data, error_string != nullptr ? error_string : kAEFXAcquireSuiteError);
                }
                throw static_cast<A_long>(A_Err_MISSING_SUITE);
            }
            return;
        }
        suite_ = static_cast<const Suite*>(suite);
        acquired_ = true;
    }
    ~AEFX_SuiteScoper() {
        if (acquired_) {
            in_data_->pica_basicP->ReleaseSuite(name_, version_);
        }
    }
    AEFX_SuiteScoper(const AEFX_SuiteScoper&) = delete;
    AEFX_SuiteScoper& operator=(const AEFX_SuiteScoper&) = delete;

    const Suite* get() const { return suite_; }
    const Suite* operator->() const { return suite_; }

private:
    PF_InData* in_data_;
    const char* name_;
    int version_;
    const Suite* suite_ = nullptr;
    bool acquired_ = false;
};
