// The command-line OpenFX host renders the sample frame through the shipped bundle, and the
// result is the frame the effect's own render tool makes from it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <stb_image.h>

#include "TempDir.h"

namespace {

// Goes through the shell, so callers put single quotes around each path. A command that does not
// exit normally yields -1, which matches neither the 0 nor the 1 the tests expect.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Asks for 4 channels whatever the file holds, so that buffers from different files compare byte
// for byte; a 2x3 image gives 24 bytes. When decoding fails, rgba stays empty.
Png load(const std::string& path) {
    Png png;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
    if (data != nullptr) {
        png.rgba.assign(
            data, data + static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height) * 4);
        stbi_image_free(data);
    }
    return png;
}

TEST(OfxTool, renders_the_sample_through_the_bundle_like_the_render_tool) {
    testsupport::TempDir dir("fringelux-ofx-tool");
    const std::string viaOfx = (dir.path() / "ofx.png").string();
    const std::string viaTool = (dir.path() / "tool.png").string();
    ASSERT_EQ(run(std::string("'") + FRINGELUX_OFX_HOST_TOOL + "' '" + FRINGELUX_OFX_BUNDLE_DIR + "' '" +
                  FRINGELUX_SAMPLE_IMAGE + "' '" + viaOfx + "' --depth byte 2>/dev/null"),
              0);
    ASSERT_EQ(run(std::string("'") + FRINGELUX_RENDER_TOOL + "' '" + FRINGELUX_SAMPLE_IMAGE + "' '" +
                  viaTool + "' 2>/dev/null"),
              0);
    const Png a = load(viaOfx);
    const Png b = load(viaTool);
    const Png input = load(FRINGELUX_SAMPLE_IMAGE);
    // These checks also keep the loop in bounds, since it indexes all three buffers by the size of
    // the first.
    ASSERT_EQ(a.width, input.width);
    ASSERT_EQ(a.height, input.height);
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int largest = 0;
    int changed = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        // The bytes are promoted to int before subtracting, so 10 - 12 gives -2 and counts as 2
        // instead of wrapping round.
        largest = std::max(largest, std::abs(a.rgba[i] - b.rgba[i]));
        changed += a.rgba[i] != input.rgba[i] ? 1 : 0;
    }
    EXPECT_LE(largest, 2);
    EXPECT_GT(changed, 1000);  // the effect did something
}

// Expects exactly 1, so a tool that is missing or ended by a signal does not pass as a refusal.
TEST(OfxTool, refuses_a_folder_without_a_bundle) {
    testsupport::TempDir dir("fringelux-ofx-tool");
    EXPECT_EQ(run(std::string("'") + FRINGELUX_OFX_HOST_TOOL + "' '" + dir.path().string() + "' '" +
                  FRINGELUX_SAMPLE_IMAGE + "' '" + (dir.path() / "out.png").string() + "' 2>/dev/null"),
              1);
}

}  // namespace
