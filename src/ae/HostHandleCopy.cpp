/*
 * Allocates, locks, fills and unlocks a host handle in that order, keeping it in a local until the
 * bytes are in place, so a failure leaves `*handle` as the caller set it.
 */
#include "HostHandleCopy.h"

#include <cstring>

#include "AE_SuiteUtils.h"
#include "Logger.h"

PF_Err copyIntoNewHandle(PF_InData* in_data, const void* bytes, std::uint64_t size, PF_Handle* handle) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_HandleSuite1* handles = suites.HandleSuite1();
    PF_Handle created = handles->host_new_handle(size);
    void* target = created != nullptr ? handles->host_lock_handle(created) : nullptr;
    // A null target covers both failures; only a handle that would not lock needs disposing.
    if (target == nullptr) {
        if (created != nullptr) {
            handles->host_dispose_handle(created);
        }
        logger::log(logger::lvl::err) << "About image memory allocation failed";
        return PF_Err_OUT_OF_MEMORY;
    }
    std::memcpy(target, bytes, size);
    handles->host_unlock_handle(created);
    *handle = created;
    return PF_Err_NONE;
}
