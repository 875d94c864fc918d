// The OpenFX test host's binary access on Windows: LoadLibraryEx from Contents/Win64 by full path,
// with the binary's own folder searched for the DLLs it needs (Dawn sits beside it), as OpenFX
// hosts load bundles.
#include "BinaryAccess.h"

#include <windows.h>

#include <filesystem>

namespace ofxhost::platform {

const char* const kBinaryFolder = "Win64";

void* openBinary(const std::string& path, std::string& error) {
    const std::filesystem::path full = std::filesystem::absolute(path);
    HMODULE binary = ::LoadLibraryExW(full.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
