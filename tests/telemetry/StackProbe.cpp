#include "StackProbe.h"

extern "C" __attribute__((visibility("default"), noinline)) void fringelux_probe_call(void (*callback)(void*),
                                                                                     void* context) {
    callback(context);
    asm volatile("" ::: "memory");  // keeps the call a real call, not a tail jump
}
