// The OpenFX test host's binary access on Linux: dlopen from Contents/Linux-x86-64.
#include "BinaryAccess.h"

#include <dlfcn.h>

namespace ofxhost::platform {

// Wraps the dynamic loader: the handle from openBinary feeds findSymbol and closeBinary, and open
// or close failures return dlerror's text.
const char* const kBinaryFolder = "Linux-x86-64";

void* openBinary(const std::string& path, std::string& error) {
    void* binary = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (binary == nullptr) {
        // Read once into a variable, since dlerror clears its message; assigning null to a
        // std::string would be undefined.
        const char* why = ::dlerror();
        error = why != nullptr ? why : "?";
    }
    return binary;
}

void* findSymbol(void* binary, const char* name) {
    return ::dlsym(binary, name);
}

bool closeBinary(void* binary, std::string& error) {
    // Zero only means the reference was dropped; the library may stay mapped.
    if (::dlclose(binary) != 0) {
        const char* why = ::dlerror();
        error = why != nullptr ? why : "?";
        return false;
    }
    return true;
}

}  // namespace ofxhost::platform
