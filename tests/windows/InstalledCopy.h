#pragma once
// Plug-ins as a host finds them once installed: copied into a fresh folder with Dawn's DLL beside
// them (as shipped, missing, or spoilt), loaded from there by a plain LoadLibrary (the test hosts'
// way, as real hosts load plug-ins). The folder is neither the test program's nor its current
// folder nor on PATH, and neither of those holds Dawn: a module that still left it to the system
// loader to find Dawn would not load.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace wintest {

enum class DawnBeside {
    Shipped,        // the DLL as the build ships it
    Missing,        // no DLL at all
    Garbage,        // a file of garbage under the DLL's name
    WithoutWebGpu,  // a real DLL under that name, without the WebGPU functions
};

struct DawnCase {
    const char* name;
    DawnBeside kind;
};
inline constexpr DawnCase kUnusableDawn[] = {
    {"missing", DawnBeside::Missing},
    {"garbage", DawnBeside::Garbage},
    {"without_webgpu", DawnBeside::WithoutWebGpu},
};

// The case as GoogleTest prints it, and its test name.
inline void PrintTo(const DawnCase& dawn, std::ostream* out) {
    *out << dawn.name;
}
inline std::string dawnCaseName(const ::testing::TestParamInfo<DawnCase>& param) {
    return param.param.name;
}

// Puts `kind` of webgpu_wrapper.dll into `folder`; `shipped` is the build's own DLL.
void placeDawn(const std::filesystem::path& folder, DawnBeside kind, const std::filesystem::path& shipped);

// Checks that `folder` is a fair install location (see above).
void expectInstalledLocation(const std::filesystem::path& folder);

// The file of the webgpu_wrapper.dll loaded into this process; empty when none is.
std::filesystem::path loadedDawn();

}  // namespace wintest
