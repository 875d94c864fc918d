// Start-up without the Vulkan driver: Dawn then offers only its Null backend, which renders
// nothing and must count as no adapter. Runs in a child process (this test program, its loader
// pinned to no driver at all) so that the parent's engine is not involved and no driver the
// machine happens to have installed is found.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "VulkanDriver.h"
#include "engine.h"
#include "gpu_test_support.h"

extern char** environ;

namespace {

using qv::gpu::Engine;

constexpr const char* kChildMarker = "FRINGELUX_GPU_NO_DRIVER_CHILD";

// Runs this program with one test filter and without any Vulkan driver; returns its exit
// status and what it printed on standard output.
int runChild(const std::string& filter, std::string& out) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The child names no driver; drivers a developer's shell adds or names under the newer
        // variable must not come back.
        ::setenv("VK_ADD_DRIVER_FILES", "/usr/lib/chromium/vk_swiftshader_icd.json", 1);
        ::setenv("VK_DRIVER_FILES", "/usr/lib/chromium/vk_swiftshader_icd.json", 1);
        ::setenv("VK_ICD_FILENAMES", testsupport::kNoVulkanDriver, 1);
        ::setenv(kChildMarker, "1", 1);
        std::string filterArg = "--gtest_filter=" + filter;
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filterArg.data(), nullptr};
        ::execve(self, argv, environ);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the child checks: both attempts fail the same way and leave the engine clean.
void failTwiceTheSameWay() {
    auto& engine = Engine::GetInstance();
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        std::string message = "<no exception>";
        try {
            engine.initialize();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "No GPU adapters found");
        gputest::expectCleanAndUninitialized(engine);
        EXPECT_EQ(gputest::countLevel("critical"), attempt);
        EXPECT_EQ(gputest::countLogLines("[critical] [thread "), attempt);
        EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initialization failed: No GPU adapters found"),
                  attempt)
            << gputest::logText();
        EXPECT_EQ(gputest::countLogLines("[qv::gpu::Engine] Initializing WebGPU compute engine..."), attempt);
        EXPECT_EQ(gputest::countLogLines("Initialization complete"), 0U);
        EXPECT_EQ(gputest::countLogLines("Already initialized"), 0U);
    }
    // Leak checking of the sanitizer build covers "nothing leaked" when the child exits.
}

TEST(EngineWithoutDriver, NullBackendCountsAsNoAdapter) {
    if (std::getenv(kChildMarker) != nullptr) {
        failTwiceTheSameWay();
        return;
    }
    std::string out;
    const int status = runChild("EngineWithoutDriver.NullBackendCountsAsNoAdapter", out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
    EXPECT_EQ(out.find("Could not get WebGPU adapter"), std::string::npos) << out;
}

}  // namespace
