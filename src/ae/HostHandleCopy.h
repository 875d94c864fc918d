#pragma once
// A copy of plug-in memory in a new host memory handle, through the PF Handle Suite.
#include <cstdint>

#include "AE_Effect.h"

// Allocates a handle of `size` bytes, copies `bytes` into it and stores it in `*handle`. 4
// (PF_Err_OUT_OF_MEMORY), logged at err as "About image memory allocation failed", when the host
// gives no handle or cannot lock it; nothing is left allocated then. A missing PF Handle Suite
// raises the suite utility's missing-suite exception.
PF_Err copyIntoNewHandle(PF_InData* in_data, const void* bytes, std::uint64_t size, PF_Handle* handle);
