#pragma once
// A function exported from a small shared library of the tests: it calls `callback(context)`
// from inside itself, so a stack captured in the callback holds one frame with a known
// exported symbol in a known image (libtelemetry_stack_probe.so).
extern "C" void fringelux_probe_call(void (*callback)(void*), void* context);
