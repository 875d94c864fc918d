// The platform text of the Windows builds: "Windows x64 <major>.<minor>.<build>".
#include <gtest/gtest.h>

#include <regex>

#include "ClientImpl.h"

namespace {

TEST(WindowsPlatformText, names_windows_the_architecture_and_a_three_part_version) {
    PostHog::Client::Impl impl(PostHog::Config{});
    impl.detectPlatform();
    EXPECT_TRUE(std::regex_match(impl.os, std::regex("Windows x64 [0-9]+\\.[0-9]+\\.[0-9]+"))) << impl.os;
}

}  // namespace
