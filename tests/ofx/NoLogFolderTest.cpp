// A host scanning the plug-in where no log folder can be found (no XDG_DATA_HOME, no HOME and a
// TMPDIR that is not a folder): the plug-in is still listed, loads and describes itself; its log
// stays off. (Windows always has a temporary folder to name.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"
#include "TestAnalyticsDestination.h"

namespace {

using namespace std::chrono_literals;

TEST(NoLogFolder, the_plugin_is_listed_loads_and_describes_itself) {
    const testsupport::TempDir folder;
    const auto notAFolder = folder.path() / "tmpdir-file";
    testsupport::writeFile(notAFolder, "x");

    // The host's environment alone is changed (through env(1)): this process needs its own
    // temporary folder to run the host. Analytics stays off: with no home its crash reports
    // would go to the system's temporary folder.
    const testsupport::ChildResult run = testsupport::runChild(
        "/usr/bin/env",
        {"-u", "XDG_DATA_HOME", "-u", "HOME", "-u", testsupport::kAnalyticsKeyVariable,
         "TMPDIR=" + notAFolder.string(), FRINGELUX_OFX_SCAN_TOOL, FRINGELUX_OFX_TEST_BUNDLE_DIR},
        20s);

    ASSERT_TRUE(run.ended) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("load: 0\ndescribe: 0\nunload: 0\n"), std::string::npos) << run.output;
}

}  // namespace
