// Opening the web page: a stand-in `xdg-open` first on PATH records how it was started.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "TempDir.h"
#include "WebPage.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Writes the stand-in opener into `dir`: it records its argument count and arguments, one per
// line, and then waits until the test creates the release file (at most 20 s).
void installStandIn(const fs::path& dir) {
    const fs::path script = dir / "xdg-open";
    writeFile(
        script,
        "#!/bin/sh\n"
        "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$OPENER_RECORD.tmp\"\n"
        "mv \"$OPENER_RECORD.tmp\" \"$OPENER_RECORD\"\n"
        "i=0; while [ ! -e \"$OPENER_RELEASE\" ] && [ $i -lt 1000 ]; do sleep 0.02; i=$((i+1)); done\n");
    fs::permissions(script, fs::perms::owner_all);
}

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        installStandIn(bin_.path());
        const char* oldPath = std::getenv("PATH");
        const std::string path =
            bin_.path().string() + ":" + (oldPath != nullptr ? oldPath : "/usr/bin:/bin");
        setenv("PATH", path.c_str(), 1);
        setenv("OPENER_RECORD", record().c_str(), 1);
        setenv("OPENER_RELEASE", (bin_.path() / "release").c_str(), 1);
    }
    fs::path record() const { return bin_.path() / "record.txt"; }
    void release() const { writeFile(bin_.path() / "release", ""); }

    TempDir bin_{"fringelux-opener"};
};

TEST_F(WebPageTest, StartsTheOpenerWithTheAddressAsItsOnlyArgumentAndDoesNotWait) {
    // Shell syntax in the address stays text: no shell ever sees it.
    const std::string url = "https://example.invalid/p?a=1&b=\"2\" $(touch pwned); echo `id`";
    fringelux::openWebPage(url.c_str());
    // The opener is still waiting for the release file here, so the call did not wait for it.
    ASSERT_TRUE(waitFor([&] { return fs::exists(record()); }));
    EXPECT_EQ(readFile(record()), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    release();

    // The finished opener is reaped in the background: no child (and so no zombie) remains.
    EXPECT_TRUE(waitFor([] {
        int status = 0;
        return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    }));
}

TEST_F(WebPageTest, ThePluginPageIsTheSiteBaseWithTheCampaignPath) {
    const std::string page = fringelux::kPluginPageAddress;
    EXPECT_EQ(page, std::string(fringelux::kWebsiteBaseAddress) +
                        "/plugins?utm_source=fringelux&utm_medium=plugin&utm_campaign=browse_btn");
    release();
    fringelux::openWebPage(fringelux::kPluginPageAddress);
    ASSERT_TRUE(waitFor([&] { return fs::exists(record()); }));
    EXPECT_EQ(readFile(record()), "1\n" + page + "\n");
}

TEST_F(WebPageTest, NoAddressStartsNothingAndAMissingOpenerIsHarmless) {
    fringelux::openWebPage(nullptr);
    fringelux::openWebPage("");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record()));

    setenv("PATH", "/nonexistent", 1);
    fringelux::openWebPage("https://example.invalid/");
    int status = 0;
    EXPECT_LT(waitpid(-1, &status, WNOHANG), 1);
}

}  // namespace
