/*
 * Pins the Vulkan loader by rewriting this process's environment, which children inherit, so it
 * has to run before the loader reads these variables. The start-up function picks the manifest and
 * hands it to the one that sets and clears the variables.
 */
#include "VulkanDriver.h"

#include <array>
#include <cstdlib>

namespace testsupport {
namespace {

// The loader's variables that add drivers or layers, choose among them or re-enable them.
constexpr std::array kClearedLoaderVariables = {
    "VK_ADD_DRIVER_FILES",     "VK_LOADER_DRIVERS_SELECT", "VK_LOADER_DRIVERS_DISABLE",  "VK_LAYER_PATH",
    "VK_ADD_LAYER_PATH",       "VK_IMPLICIT_LAYER_PATH",   "VK_ADD_IMPLICIT_LAYER_PATH", "VK_INSTANCE_LAYERS",
    "VK_LOADER_LAYERS_ENABLE", "VK_LOADER_LAYERS_ALLOW",
};

}  // namespace

void useOnlyVulkanDriver(const std::string& manifest) {
    ::setenv("VK_DRIVER_FILES", manifest.c_str(), 1);
    ::setenv("VK_ICD_FILENAMES", manifest.c_str(), 1);
    for (const char* name : kClearedLoaderVariables) {
        ::unsetenv(name);
    }
    ::setenv("VK_LOADER_LAYERS_DISABLE", "~implicit~", 1);
}

void pinVulkanDriverFromEnvironment() {
    const char* named = std::getenv("VK_ICD_FILENAMES");
    // Copied into a string first, since setenv replaces the value this pointer refers to.
    useOnlyVulkanDriver(named != nullptr && *named != '\0' ? std::string(named)
                                                           : std::string(kNoVulkanDriver));
}

std::string vulkanDriverAssignments(const std::string& manifest) {
    // The single quotes keep a path with spaces together when a shell reads the line.
    return "VK_DRIVER_FILES='" + manifest + "' VK_ICD_FILENAMES='" + manifest + "'";
}

}  // namespace testsupport
