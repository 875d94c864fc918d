#pragma once
// How the OpenFX test host opens a bundle's binary on each platform: the bundle's architecture
// folder (Contents/Linux-x86-64 or Contents/Win64), opening the binary (it stays loaded for the
// life of the process) and finding an entry point.
#include <string>

namespace ofxhost::platform {

extern const char* const kBinaryFolder;

// The opened binary, or null with `error` set.
void* openBinary(const std::string& path, std::string& error);

void* findSymbol(void* binary, const char* name);

}  // namespace ofxhost::platform
