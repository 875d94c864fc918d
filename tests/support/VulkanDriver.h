#pragma once
// Which Vulkan driver a test process and everything it starts may load. A test names its
// driver (SwiftShader) or none through VK_ICD_FILENAMES in its registration; the test main then
// pins the loader to exactly that: the newer name VK_DRIVER_FILES (which would win) gets the
// same value, every variable that adds or filters drivers or layers is removed, and the layers
// the machine installs implicitly (Mesa's device selection, for one) are switched off. So no
// driver or layer that happens to be installed on the machine ever runs in a test.
#include <string>

namespace testsupport {

// A driver manifest that does not exist: naming it leaves the loader with no driver at all.
inline constexpr const char* kNoVulkanDriver = "/nonexistent/fringelux-no-vulkan-driver.json";

// Pins this process's loader (and its children's) to `manifest` as the only driver.
void useOnlyVulkanDriver(const std::string& manifest);

// Pins the loader to what VK_ICD_FILENAMES names, or to no driver when it names none.
void pinVulkanDriverFromEnvironment();

// The assignments, in the form the env(1) command takes, that move a child of a pinned process
// to `manifest` (the other loader variables are already cleared in the pinned parent).
std::string vulkanDriverAssignments(const std::string& manifest);

}  // namespace testsupport
