// The "PF Handle Suite" (version 2) and the handle slots of in_data->utils, over the current
// host's HandleTable.
#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "SuiteFamily.h"

namespace aehost {
namespace {

extern "C" PF_Handle newHandle(A_HandleSize size) {
    // Asked before the table is reached, so a throw here neither counts as an allocation nor uses
    // up an armed failure.
    Host::current().throwIfAsked("host_new_handle");
    return Host::current().handles().allocate(size);
}
extern "C" void* lockHandle(PF_Handle handle) {
    Host::current().throwIfAsked("host_lock_handle");
    return Host::current().handles().lock(handle);
}
// Has no throw hook, and neither do disposal, size and resize; misuse shows up in the table's
// report instead.
extern "C" void unlockHandle(PF_Handle handle) {
    Host::current().handles().unlock(handle);
}
extern "C" void disposeHandle(PF_Handle handle) {
    Host::current().handles().dispose(handle);
}
extern "C" A_HandleSize handleSize(PF_Handle handle) {
    return Host::current().handles().size(handle);
}
// The size comes first, then a pointer to the handle.
extern "C" PF_Err resizeHandle(A_HandleSize size, PF_Handle* handle) {
    return Host::current().handles().resize(size, handle);
}

const PF_HandleSuite1 kHandleSuite = {newHandle,     lockHandle, unlockHandle,
                                      disposeHandle, handleSize, resizeHandle};

const SuiteFamily kHandleFamily("PF Handle Suite", [](Host& host) {
    host.suites().add(kPFHandleSuite, kPFHandleSuiteVersion1, &kHandleSuite);
});

}  // namespace

// Installs the same functions as the suite. Both routes end in the current host's table, so a
// handle allocated through one can be locked, resized or disposed through the other.
void fillHandleCallbacks(PF_UtilCallbacks& utils) {
    utils.host_new_handle = newHandle;
    utils.host_lock_handle = lockHandle;
    utils.host_unlock_handle = unlockHandle;
    utils.host_dispose_handle = disposeHandle;
    utils.host_get_handle_size = handleSize;
    utils.host_resize_handle = resizeHandle;
}

}  // namespace aehost
