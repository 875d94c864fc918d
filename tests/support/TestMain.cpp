// Shared main of every test program: before any test (or any static logger use in a
// test) touches the disk, the user's folders (HOME and XDG_DATA_HOME; on Windows HOME,
// USERPROFILE and APPDATA) point at a fresh temporary folder, so no test ever writes into
// the real home folder. The folder is removed at exit unless FRINGELUX_KEEP_TEST_HOME is set.
// The Vulkan loader is pinned to the driver the test's registration named, or to none
// (VulkanDriver.h; under Wine the runner, cmake/wine-run.sh, pins the host's loader).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TempDir.h"
#include "TestPlatform.h"
#include "VulkanDriver.h"

namespace testsupport {
namespace {

std::unique_ptr<TempDir>& homeHolder() {
    static std::unique_ptr<TempDir> holder;
    return holder;
}

}  // namespace

std::filesystem::path testHome() {
    return homeHolder()->path() / "home";
}

}  // namespace testsupport

int main(int argc, char** argv) {
    testsupport::pinVulkanDriverFromEnvironment();
    auto& holder = testsupport::homeHolder();
    holder = std::make_unique<testsupport::TempDir>("fringelux-home");
    if (std::getenv("FRINGELUX_KEEP_TEST_HOME") != nullptr) {
        holder->keep();
    }
    testsupport::platform::pointUserFoldersAt(holder->path() / "home");

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    holder.reset();
    return result;
}
