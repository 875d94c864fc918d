#pragma once
// The few After Effects interface types whose underlying type depends on the target, in their
// Win64 form (the ABI After Effects and Premiere Pro are built with), and the export decoration
// of the two entry points. The build selects this folder or its Linux sibling; every other
// declaration is the same on both targets.
#include <cstdint>

using PF_Boolean = char;
using PF_Handle = void**;
using SPBoolean = std::int32_t;

// Win64 applies no decoration to C functions: the DLL exports the plain names.
#define AE_PLUGIN_EXPORT extern "C" __declspec(dllexport)

static_assert(sizeof(SPBoolean) == 4, "SPBoolean is an int on Windows");
