// Shared main of every test program: before any test (or any static logger use in a
// test) touches the disk, HOME and XDG_DATA_HOME point at a fresh temporary folder, so
// no test ever writes into the real home folder. The folder is removed at exit unless
// FRINGELUX_KEEP_TEST_HOME is set. The Vulkan loader is pinned to the driver the test's
// registration named, or to none (VulkanDriver.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TempDir.h"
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
    const auto home = holder->path() / "home";
    const auto dataHome = home / ".local" / "share";
    std::filesystem::create_directories(dataHome);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    holder.reset();
    return result;
}
