#pragma once
// The few After Effects interface types whose underlying type depends on the target, in their
// Linux / macOS x86-64 form (the interface's macOS branch: Mac `Boolean`, `Handle` = char**), and
// the export decoration of the two entry points. The build selects this folder or its Windows
// sibling; every other declaration is the same on both targets.
#include <cstdint>

using PF_Boolean = std::uint8_t;
using PF_Handle = char**;
using SPBoolean = std::uint8_t;

// Entry points are C functions with default visibility (everything else in the module is hidden).
#define AE_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(sizeof(SPBoolean) == 1, "SPBoolean is the Mac Boolean");
