// Linux: a POSIX thread-specific key whose destructor runs the registrations at thread end. A
// key holds no reference to the module, unlike the C library's thread_local destructors, so the
// module's finalisation deletes it (a key destructor must never run once the module is gone).
#include <pthread.h>

#include <atomic>

#include "ThreadEnd.h"
#include "ThreadEndList.h"

namespace logger::detail {
namespace {

// Constant-initialised and trivially destructible: still readable after the key's owner was
// destroyed at finalisation.
pthread_key_t g_key;
std::atomic<bool> g_keyReady{false};

struct KeyOwner {
    KeyOwner() { g_keyReady = ::pthread_key_create(&g_key, &run_thread_end_list) == 0; }
    ~KeyOwner() {
        if (!g_keyReady.exchange(false)) {
            return;
        }
        void* own = ::pthread_getspecific(g_key);
        ::pthread_setspecific(g_key, nullptr);
        ::pthread_key_delete(g_key);  // other threads' registrations are dropped, never run
        run_thread_end_list(own);
    }
    KeyOwner(const KeyOwner&) = delete;
    KeyOwner& operator=(const KeyOwner&) = delete;
};

}  // namespace

bool at_thread_end(ThreadEndFunction end, void* value) {
    static KeyOwner owner;
    if (!g_keyReady) {
        return false;
    }
    ThreadEndRegistration* registration =
        push_thread_end(static_cast<ThreadEndRegistration*>(::pthread_getspecific(g_key)), end, value);
    if (registration == nullptr) {
        return false;
    }
    if (::pthread_setspecific(g_key, registration) != 0) {
        delete registration;
        return false;
    }
    return true;
}

}  // namespace logger::detail
