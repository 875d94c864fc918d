// Where the Windows builds keep their files: the log base folder, the crash folders and the
// two marker files in the user's profile folder, for the combinations of APPDATA, TEMP and
// USERPROFILE. Each case runs in a process of its own (the internal-user answer is cached).
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Analytics.h"
#include "ClientImpl.h"
#include "CrashHandler.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Checks where the logger, the analytics facade, the crash handler and the client look for their
// files, by changing environment variables and asking again. The plain tests compare the returned
// path or flag directly, while the InternalUser tests restart the facade and read its answer from
// the log file. Changes to the environment are not undone at the end of a test, so a test must not
// count on a variable it has not set or cleared itself.
void touch(const fs::path& file) {
    std::ofstream(file, std::ios::binary).close();  // an empty marker counts
}

// Takes the expected folder from the shell, since it differs between users and machines. On
// failure the result is empty and the calling test is marked failed.
std::string shellAppData() {
    char folder[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)));
    return folder;
}

// The variables are removed one after the other, so each check sees the next choice in the order.
TEST(WindowsFolders, LogBaseIsAppDataThenTempThenTheSystemTemporaryFolder) {
    ::setenv("APPDATA", "C:\\Users\\someone\\AppData\\Roaming", 1);
    ::setenv("TEMP", "C:\\Temp\\mine", 1);
    EXPECT_EQ(logger::detail::roaming_base(), fs::path("C:\\Users\\someone\\AppData\\Roaming"));

    ::unsetenv("APPDATA");
    EXPECT_EQ(logger::detail::roaming_base(), fs::path("C:\\Temp\\mine"));

    ::unsetenv("TEMP");
    EXPECT_EQ(logger::detail::roaming_base(), fs::temp_directory_path());
}

TEST(WindowsFolders, LogFilesLandInTheAppDataFolder) {
    const testsupport::TempDir roaming("roaming");
    ::setenv("APPDATA", roaming.path().string().c_str(), 1);
    logger::set_folder("Quorvane");
    logger::set_log_base("windows-folders");
    EXPECT_EQ(logger::detail::log_path(), roaming.path() / "Quorvane" / "windows-folders.log");
    // The test itself never creates this subfolder, so the logger must have made it by now, before
    // any line is logged here.
    EXPECT_TRUE(fs::is_directory(roaming.path() / "Quorvane"));
}

TEST(WindowsFolders, CrashReportsFolderFollowsAppDataWithForwardSlashes) {
    ::setenv("APPDATA", "D:\\Roam", 1);
    // Compared as strings, so the separators count: the variable's backslash is kept as given and
    // the rest is joined with forward slashes.
    EXPECT_EQ(analytics::getCrashReportsDir(), "D:\\Roam/Quorvane/CrashReports");
    ::unsetenv("APPDATA");
    EXPECT_EQ(analytics::getCrashReportsDir(), "C:/ProgramData/Quorvane/CrashReports");
}

// The client's default crash folder asks the shell, not the environment.
TEST(WindowsFolders, DefaultCrashFolderComesFromTheShell) {
    const std::string expected = shellAppData() + "\\Fringelux\\CrashReports";
    ::setenv("APPDATA", "D:\\Elsewhere", 1);
    // The variable first points elsewhere and is then missing; the same answer both times shows
    // that it plays no part.
    EXPECT_EQ(PostHog::CrashHandler::getDefaultCrashDir("Fringelux"), expected);
    ::unsetenv("APPDATA");
    EXPECT_EQ(PostHog::CrashHandler::getDefaultCrashDir("Fringelux"), expected);
}

TEST(WindowsFolders, InternalMarkerIsLookedForInTheProfileFolder) {
    const testsupport::TempDir profile("profile");
    ::setenv("USERPROFILE", profile.path().string().c_str(), 1);
    EXPECT_FALSE(analytics::detail::internalMarkerPresent());
    touch(profile.path() / ".qov_internal");
    // This check looks at the disk on each call, unlike the facade's answer, which stays fixed for
    // the process.
    EXPECT_TRUE(analytics::detail::internalMarkerPresent());

    ::unsetenv("USERPROFILE");
    EXPECT_FALSE(analytics::detail::internalMarkerPresent());
}

TEST(WindowsFolders, OptOutMarkerIsSeenAsSoonAsItExists) {
    const testsupport::TempDir profile("profile");
    ::setenv("USERPROFILE", profile.path().string().c_str(), 1);
    // The object is built before the marker exists and still sees it later, so the answer is not
    // fixed at construction.
    const PostHog::Client::Impl client{PostHog::Config{}};
    EXPECT_FALSE(client.checkOptOutFile());
    touch(profile.path() / ".posthog_optout");
    EXPECT_TRUE(client.checkOptOutFile());

    ::unsetenv("USERPROFILE");
    EXPECT_FALSE(client.checkOptOutFile());
}

// The facade's start-up line names an internal user; the answer is decided once per process.
class InternalUser : public ::testing::Test {
protected:
    // Starts from an empty profile folder and no override, so a test is "not internal" until it
    // adds a marker or sets the variable.
    void SetUp() override {
        ::setenv("USERPROFILE", profile.path().string().c_str(), 1);
        ::unsetenv("QOV_INTERNAL_USER");
        logger::set_log_base("internal-user");
    }
    void TearDown() override { analytics::shutdown(); }

    // Starts the facade (against a loopback port where nothing listens) and tells whether its
    // start-up line carried the internal-user tag.
    bool startsAsInternalUser() {
        // Ends an earlier start first, so that a second call within one test starts the facade
        // anew and writes a new line.
        analytics::shutdown();
        analytics::Config config;
        config.apiKey = "test-key";
        config.pluginName = "Fringelux";
        config.pluginVersion = "1.3.6";
        config.host = "http://127.0.0.1:9";
        EXPECT_TRUE(analytics::initialize(config));
        const std::string log = testsupport::readFile(logger::detail::log_path());
        // Searches from the end, because the log may still hold the line of an earlier start. Only
        // the text up to the line feed is then checked for the tag.
        const auto line = log.rfind("Analytics initialized for Fringelux v1.3.6");
        EXPECT_NE(line, std::string::npos) << log;
        const std::string tail = log.substr(line, log.find('\n', line) - line);
        return tail.find("[internal user]") != std::string::npos;
    }

    testsupport::TempDir profile{"profile"};
};

TEST_F(InternalUser, VariableOneMarksTheUserWithoutAMarkerFile) {
    ::setenv("QOV_INTERNAL_USER", "1", 1);
    EXPECT_TRUE(startsAsInternalUser());
}

TEST_F(InternalUser, OtherVariableValuesLeaveItToTheMarkerFile) {
    ::setenv("QOV_INTERNAL_USER", "true", 1);
    // "true" is not "1", so the variable decides nothing and the marker gives the yes.
    touch(profile.path() / ".qov_internal");
    EXPECT_TRUE(startsAsInternalUser());
}

TEST_F(InternalUser, ZeroDoesNotOverrideAMissingMarker) {
    ::setenv("QOV_INTERNAL_USER", "0", 1);
    EXPECT_FALSE(startsAsInternalUser());
}

TEST_F(InternalUser, MarkerCreatedAfterTheFirstAnswerIsNotSeen) {
    EXPECT_FALSE(startsAsInternalUser());
    // The first start has already settled the answer as no, so the marker comes too late for this
    // process.
    touch(profile.path() / ".qov_internal");
    EXPECT_FALSE(startsAsInternalUser());
}

TEST_F(InternalUser, NoProfileFolderMeansNotInternal) {
    ::unsetenv("USERPROFILE");
    EXPECT_FALSE(startsAsInternalUser());
}

}  // namespace
