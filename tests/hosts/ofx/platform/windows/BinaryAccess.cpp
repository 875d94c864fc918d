// The OpenFX test host's binary access on Windows: a plain LoadLibrary of Contents/Win64/<name>.ofx
// by full path, as the standard's host-support library and the hosts built on it load bundles;
// it does not search the binary's own folder for the DLLs the binary imports.
#include "BinaryAccess.h"

#include <windows.h>

#include <filesystem>

namespace ofxhost::platform {

const char* const kBinaryFolder = "Win64";

void* openBinary(const std::string& path, std::string& error) {
    const std::filesystem::path full = std::filesystem::absolute(path);
    HMODULE binary = ::LoadLibraryW(full.wstring().c_str());
    if (binary == nullptr) {
        error = "LoadLibrary error " + std::to_string(::GetLastError());
    }
    return static_cast<void*>(binary);
}

void* findSymbol(void* binary, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(binary), name));
}

bool closeBinary(void* binary, std::string& error) {
    if (::FreeLibrary(static_cast<HMODULE>(binary)) == 0) {
        error = "FreeLibrary error " + std::to_string(::GetLastError());
        return false;
    }
    return true;
}

}  // namespace ofxhost::platform
