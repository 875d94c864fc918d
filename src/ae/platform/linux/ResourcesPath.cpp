// The bundle resources folder in its Linux form: the module is <bundle>/Contents/Linux-x86-64/<name>
// and its resources are in <bundle>/Contents/Resources/. The module is found by the address of
// this function (dladdr), never through the current folder. Its path is made absolute while the
// module loads, so a host that opened it by a relative path may change folders afterwards.
#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "AboutImage.h"
#include "PluginInfo.h"

namespace {

namespace fs = std::filesystem;

fs::path loadedModulePath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&loadedModulePath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code ec;
    fs::path module = fs::absolute(fs::path(info.dli_fname), ec);
    return ec ? fs::path() : module.lexically_normal();
}

// Taken during the module's static initialisation, that is while the host's dlopen runs.
const fs::path g_modulePath = loadedModulePath();

}  // namespace

namespace ui {

std::string getResourcesPath(PF_InData*) {
    const fs::path platformDir = g_modulePath.parent_path();
    const fs::path contents = platformDir.parent_path();
    if (!g_modulePath.empty() && platformDir.filename() == "Linux-x86-64" &&
        contents.filename() == "Contents" && contents.has_parent_path() && !contents.parent_path().empty()) {
        return (contents.parent_path() / "Contents" / "Resources").string() + "/";
    }
    throw std::runtime_error(std::string("Bundle with identifier '") + fringelux::ae::kBundleIdentifier +
                             "' not found!");
}

}  // namespace ui
