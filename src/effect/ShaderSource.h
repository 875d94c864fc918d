#pragma once
// The WGSL text of the chromatic-aberration pass: src/shaders/Uniforms.wgsl followed by
// src/shaders/Fringelux.wgsl, embedded into the binary at build time (the .wgsl files are the
// source of truth). Entry points "vs_main" and "fs_chromatic"; bindings 0 texture, 1 sampler,
// 2 uniform block.
#include <string_view>

namespace fringelux {

std::string_view chromaticShaderSource();

}  // namespace fringelux
