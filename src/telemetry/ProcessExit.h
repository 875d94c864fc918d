#pragma once
// Whether the process is ending in a way that has already ended every thread but the caller.
//
// Windows' ExitProcess ends all other threads first and only then runs the modules' detach
// code, where a plug-in module's static destructors run. A destructor that reaches the client
// then must not wait for the sender, nor touch the queue's lock or condition variable: their
// other user was stopped wherever it happened to be and will never wake, signal or unlock.
// On Linux, `exit` runs the destructors while the other threads still run, and a module that
// is unloaded (FreeLibrary, dlclose) keeps its threads too; both give false.
namespace PostHog::detail {

bool exitHasEndedOtherThreads();

}  // namespace PostHog::detail
