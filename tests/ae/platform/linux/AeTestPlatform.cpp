// Linux side of the module tests: the data folder, shell commands and the bundle layout.
#include "AeTestPlatform.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "AeTestSupport.h"

namespace aetest {

namespace fs = std::filesystem;

// Supplies what the module tests need to know or do differently on Linux: where the log folder
// starts, how About image pixels are laid out, how to run a shell command and how to build a
// private copy of the plug-in bundle.
fs::path userLogBase() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    return fs::path(dataHome != nullptr ? dataHome : "");
}

AboutImageLayout aboutImageLayout() {
    return {3, kDRAWBOT_PixelLayout_24RGB};
}

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 512> buffer{};
    // Longer lines arrive in pieces of up to 511 characters and are joined again here. Only
    // standard output is read.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        result.output += buffer.data();
    }
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

fs::path copyBundle(const fs::path& folder) {
    const fs::path source = testBundle();
    const fs::path bundle = folder / "Copy.plugin";
    fs::create_directories(bundle / "Contents" / "Linux-x86-64");
    // The module is really copied, so its own path lies inside the new bundle; the wrapper library
    // is only linked.
    fs::copy_file(source / "Contents" / "Linux-x86-64" / "Fringelux.so",
                  bundle / "Contents" / "Linux-x86-64" / "Fringelux.so");
    fs::create_symlink(source / "Contents" / "Linux-x86-64" / "libwebgpu_wrapper.so",
                       bundle / "Contents" / "Linux-x86-64" / "libwebgpu_wrapper.so");
    fs::copy(source / "Contents" / "Resources", bundle / "Contents" / "Resources",
             fs::copy_options::recursive);
    return bundle;
}

}  // namespace aetest
