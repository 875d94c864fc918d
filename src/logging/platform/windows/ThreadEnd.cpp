// Windows: a fiber-local storage slot whose callback runs the registrations at thread end. The
// C++ runtime's thread_local destructors keep the DLL loaded (it takes a module reference per
// thread); a slot does not, so the DLL's finalisation frees it, which also runs the callback of
// every thread that still has registrations (a callback must never run once the DLL is gone).
#include <windows.h>

#include <atomic>

#include "ThreadEnd.h"
#include "ThreadEndList.h"

namespace logger::detail {
namespace {

void WINAPI runRegistrations(void* first) {
    run_thread_end_list(first);
}

// Constant-initialised and trivially destructible: still readable after the slot's owner was
// destroyed at finalisation.
std::atomic<DWORD> g_slot{FLS_OUT_OF_INDEXES};

struct SlotOwner {
    SlotOwner() { g_slot = ::FlsAlloc(&runRegistrations); }
    ~SlotOwner() {
        const DWORD slot = g_slot.exchange(FLS_OUT_OF_INDEXES);
        if (slot != FLS_OUT_OF_INDEXES) {
            ::FlsFree(slot);
        }
    }
    SlotOwner(const SlotOwner&) = delete;
    SlotOwner& operator=(const SlotOwner&) = delete;
};

}  // namespace

bool at_thread_end(ThreadEndFunction end, void* value) {
    static SlotOwner owner;
    const DWORD slot = g_slot;
    if (slot == FLS_OUT_OF_INDEXES) {
        return false;
    }
    ThreadEndRegistration* registration =
        push_thread_end(static_cast<ThreadEndRegistration*>(::FlsGetValue(slot)), end, value);
    if (registration == nullptr) {
        return false;
    }
    if (::FlsSetValue(slot, registration) == 0) {
        delete registration;
        return false;
    }
    return true;
}

}  // namespace logger::detail
