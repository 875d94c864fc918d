// The engine's release at process exit on Windows: the process runs itself again as a child,
// which starts the engine and returns from main; the singleton is destroyed during the exit,
// while Dawn's DLL is still loaded, and the child's log must end with the loss at level info.
#include <gtest/gtest.h>

#include <windows.h>

#include <process.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Logger.h"
#include "TempDir.h"
#include "gpu_test_support.h"

namespace {

constexpr const char* kReportVariable = "FRINGELUX_GPU_EXIT_REPORT";
constexpr const char* kTestName = "WindowsGpuExit.ReleaseAtProcessExitLogsTheLossAtInfo";

TEST(WindowsGpuExit, ReleaseAtProcessExitLogsTheLossAtInfo) {
    if (const char* report = std::getenv(kReportVariable)) {
        // The child: names its log file and leaves the engine for the exit to release.
        gputest::startedEngine();
        testsupport::writeFile(report, logger::detail::log_path().string());
        return;
    }
    const testsupport::TempDir dir("fringelux-gpu-exit");
    const std::filesystem::path report = dir.path() / "log-path.txt";
    char self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, self, MAX_PATH), 0U);
    ::setenv(kReportVariable, report.string().c_str(), 1);
    ::setenv("FRINGELUX_KEEP_TEST_HOME", "1", 1);
    const std::string filter = std::string("--gtest_filter=") + kTestName;
    const intptr_t status = ::_spawnl(_P_WAIT, self, self, filter.c_str(), nullptr);
    ::unsetenv(kReportVariable);
    ::unsetenv("FRINGELUX_KEEP_TEST_HOME");
    ASSERT_EQ(status, 0);

    const std::filesystem::path logFile = testsupport::readFile(report);
    ASSERT_FALSE(logFile.empty());
    const std::string log = testsupport::readFile(logFile);
    gputest::removeKeptHomeOf(logFile);
    EXPECT_EQ(gputest::deviceLostLevels(log), (std::vector<std::string>{"info"})) << log;
    EXPECT_EQ(log.find("] [critical] "), std::string::npos) << log;
}

}  // namespace
