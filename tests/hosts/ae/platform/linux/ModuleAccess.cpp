// The AE test host's module access on Linux: dlopen, and the property list file of the bundle.
#include "ModuleAccess.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "PropertyListReader.h"

namespace aehost::platform {

std::filesystem::path moduleInBundle(const std::filesystem::path& bundle) {
    return bundle / "Contents" / "Linux-x86-64" / "Fringelux.so";
}

void* openModule(const std::filesystem::path& module, std::string& error) {
    // RTLD_NOW resolves the module's undefined symbols here, so a missing one fails this call with
    // an error text instead of stopping the host at a later first use. RTLD_LOCAL keeps the
    // module's symbols from satisfying libraries loaded after it.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message as it returns it, so the text is read once and kept; a second
        // call would give null.
        const char* text = ::dlerror();
        error = text != nullptr ? text : "?";
    }
    return handle;
}

void* findSymbol(void* module, const char* name) {
    return ::dlsym(module, name);
}

bool closeModule(void* module, std::string& error) {
    if (::dlclose(module) != 0) {
        const char* text = ::dlerror();
        error = text != nullptr ? text : "?";
        return false;
    }
    return true;
}

std::string propertyListBytes(void* /*module*/, const std::filesystem::path& bundle) {
    std::ifstream in(propertyListPath(bundle), std::ios::binary);
    if (!in) {
        throw std::runtime_error("no property list in " + bundle.string());
    }
    std::ostringstream bytes;
    // An empty file inserts nothing and yields an empty string, not an exception.
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace aehost::platform
