#pragma once
// Work that must happen when a thread ends, registered without a hold on the module.
//
// Contract: `at_thread_end(end, value)` has `end(value)` called when the calling thread ends,
// on that thread; each call adds one registration. A C++ thread_local object with a destructor
// would do the same, but it keeps the module mapped after its host unloaded it for as long as
// such a thread lives, and the module's finalisation then happens later inside whatever unload
// comes next, even one that the module's own code started. These registrations end with the
// module instead: its finalisation (host unload or process exit) calls `end` for the finalising
// thread's own registrations, and drops those of threads still running or, where the system
// can, calls them too, on the finalising thread; so `end` must not assume it runs on the thread
// that registered. False when the registration cannot be made (after finalisation, or with no
// room left); nothing is registered then.
namespace logger::detail {

using ThreadEndFunction = void (*)(void* value);

bool at_thread_end(ThreadEndFunction end, void* value);

}  // namespace logger::detail
