// Instance creation without a GPU driver (this program's VK_ICD_FILENAMES names a manifest that
// does not exist, so Dawn offers only its Null backend): the instance is refused with
// kOfxStatErrMissingHostFeature and the next creation tries to start the engine again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "OfxTestSupport.h"

namespace {

using ofxtest::OfxHostTest;

class NoGpu : public OfxHostTest {};

TEST_F(NoGpu, creation_fails_with_missing_host_feature_and_the_next_one_tries_again) {
    const char* manifest = std::getenv("VK_ICD_FILENAMES");
    ASSERT_NE(manifest, nullptr);
    ASSERT_FALSE(std::filesystem::exists(manifest));
    startPlugin();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        OfxStatus status = kOfxStatOK;
        EXPECT_EQ(host_.createInstance(kOfxImageEffectContextFilter, &status), nullptr);
        EXPECT_EQ(status, kOfxStatErrMissingHostFeature);
        const std::string log = logText();
        EXPECT_EQ(count(log, "[qv::gpu::Engine] Initializing WebGPU compute engine..."),
                  static_cast<std::size_t>(attempt));
        EXPECT_EQ(count(log, "[err] [thread "), static_cast<std::size_t>(attempt)) << log;
        EXPECT_EQ(count(log, "] Failed to initialize WebGPU engine: No GPU adapters found"),
                  static_cast<std::size_t>(attempt));
    }
    EXPECT_EQ(host_.unload(), kOfxStatOK);
    EXPECT_EQ(host_.imagesFetched(), 0U);
}

}  // namespace
