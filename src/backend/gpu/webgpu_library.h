#pragma once
// The WebGPU implementation's library, made reachable before the engine's first call into it.
//
// Contract: `loadWebGpuLibrary()` returns true when every WebGPU function the module calls can be
// reached, and false after logging one warn line that names the library and what was wrong with
// it; it never throws and never lets a failure reach the host as an exception. The engine calls it
// under its initialisation lock at every start attempt, before creating the instance: a library
// that could not be loaded is tried again next time, a library once found usable stays loaded
// until the process ends. The Linux build finds the library through its RUNPATH when the module
// is loaded, so its form only says yes.
namespace qv::gpu::detail {

bool loadWebGpuLibrary();

}  // namespace qv::gpu::detail
