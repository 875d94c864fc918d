#pragma once
// How the OpenFX test host opens a bundle's binary on each platform: the bundle's architecture
// folder (Contents/Linux-x86-64 or Contents/Win64), opening the binary, finding an entry point and
// closing the binary again (dlclose / FreeLibrary), as a host that unloads its plug-ins does.
#include <string>

namespace ofxhost::platform {

extern const char* const kBinaryFolder;

// The opened binary, or null with `error` set.
void* openBinary(const std::string& path, std::string& error);

void* findSymbol(void* binary, const char* name);

// Drops the host's reference to an opened binary; false with `error` set when the system refuses.
bool closeBinary(void* binary, std::string& error);

}  // namespace ofxhost::platform
