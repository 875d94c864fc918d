// The AE test host's module access on Windows: LoadLibrary, and the property list as After
// Effects finds it, the module's resource of type "PIPL" with id 16000.
#include "ModuleAccess.h"

#include <windows.h>

#include <stdexcept>

namespace aehost::platform {

std::filesystem::path moduleInBundle(const std::filesystem::path& bundle) {
    return bundle / "Fringelux.aex";
}

void* openModule(const std::filesystem::path& module, std::string& error) {
    // As After Effects and Premiere Pro load plug-ins: a plain LoadLibrary by full path, which does
    // not search the module's own folder for the DLLs it imports.
    const std::filesystem::path full = std::filesystem::absolute(module);
    HMODULE handle = ::LoadLibraryW(full.wstring().c_str());
    if (handle == nullptr) {
        error = "LoadLibrary error " + std::to_string(::GetLastError());
    }
    return static_cast<void*>(handle);
}

void* findSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

bool closeModule(void* module, std::string& error) {
    if (::FreeLibrary(static_cast<HMODULE>(module)) == 0) {
        error = "FreeLibrary error " + std::to_string(::GetLastError());
        return false;
    }
    return true;
}

std::string propertyListBytes(void* module, const std::filesystem::path& bundle) {
    const auto handle = static_cast<HMODULE>(module);
    const HRSRC resource = ::FindResourceExA(handle, "PIPL", MAKEINTRESOURCEA(16000),
                                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    const HGLOBAL loaded = resource != nullptr ? ::LoadResource(handle, resource) : nullptr;
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        throw std::runtime_error("no PIPL 16000 resource (language 1033) in " + bundle.string());
    }
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(handle, resource));
}

}  // namespace aehost::platform
