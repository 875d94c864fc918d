// The bundle resources folder in its Linux form: the module is <bundle>/Contents/Linux-x86-64/<name>
// and its resources are in <bundle>/Contents/Resources/. The module is found by the address of
// this function (dladdr), never through the current folder.
#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "AboutImage.h"
#include "PluginInfo.h"

namespace ui {

std::string getResourcesPath(PF_InData*) {
    namespace fs = std::filesystem;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&getResourcesPath), &info) != 0 && info.dli_fname != nullptr) {
        std::error_code ec;
        const fs::path module = fs::absolute(fs::path(info.dli_fname), ec);
        const fs::path platformDir = module.parent_path();
        const fs::path contents = platformDir.parent_path();
        if (!ec && platformDir.filename() == "Linux-x86-64" && contents.filename() == "Contents" &&
            contents.has_parent_path()) {
            return (contents.parent_path() / "Contents" / "Resources").string() + "/";
        }
    }
    throw std::runtime_error(std::string("Bundle with identifier '") + fringelux::ae::kBundleIdentifier +
                             "' not found!");
}

}  // namespace ui
