#pragma once
// How the AE test host reaches a plug-in module on each platform: where the module sits in what
// the host is given, opening it (it stays loaded for the life of the process unless the host
// closes it), finding an entry point, closing it (dlclose / FreeLibrary), and reading the
// module's property list (the bundle's file on Linux, the module's PIPL resource on Windows).
#include <filesystem>
#include <string>

namespace aehost::platform {

// The module file of `bundle`: <bundle>/Contents/Linux-x86-64/Fringelux.so on Linux; on Windows
// the folder that holds Fringelux.aex.
std::filesystem::path moduleInBundle(const std::filesystem::path& bundle);

// The opened module, or null with `error` set.
void* openModule(const std::filesystem::path& module, std::string& error);

void* findSymbol(void* module, const char* name);

// Drops the host's reference to an opened module; false with `error` set when the system refuses.
bool closeModule(void* module, std::string& error);

// The property list's bytes; throws std::runtime_error when there is none.
std::string propertyListBytes(void* module, const std::filesystem::path& bundle);

}  // namespace aehost::platform
