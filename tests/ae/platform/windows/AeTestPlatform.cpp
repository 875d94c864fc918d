// Windows side of the module tests: the roaming folder, commands through the C runtime's pipe,
// and the module folder (Fringelux.aex beside the WebGPU library; its resources are inside it).
#include "AeTestPlatform.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "AeTestSupport.h"

namespace aetest {

namespace fs = std::filesystem;

fs::path userLogBase() {
    const char* appData = std::getenv("APPDATA");
    return fs::path(appData != nullptr ? appData : "");
}

AboutImageLayout aboutImageLayout() {
    return {4, kDRAWBOT_PixelLayout_32BGR};
}

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::_popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        result.output += buffer.data();
    }
    result.status = ::_pclose(pipe);
    return result;
}

fs::path copyBundle(const fs::path& folder) {
    const fs::path source = testBundle();
    const fs::path bundle = folder / "Copy";
    fs::create_directories(bundle);
    for (const char* file : {"Fringelux.aex", "webgpu_wrapper.dll"}) {
        fs::copy_file(source / file, bundle / file);
    }
    return bundle;
}

}  // namespace aetest
