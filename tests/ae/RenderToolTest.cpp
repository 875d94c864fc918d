// fringelux-ae-render as the README runs it: the sample through the plug-in in the test host,
// writing the rendered frame, the About panel, a fallback frame and the panel after it (the
// tests' build of the module, whose analytics stay off without a key in the environment).
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
#include <string>

#include "AeTestSupport.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Size {
    int width = 0;
    int height = 0;
};

Size pngSize(const fs::path& file) {
    int w = 0, h = 0, n = 0;
    if (stbi_info(file.c_str(), &w, &h, &n) == 0) {
        return {};
    }
    return {w, h};
}

TEST(RenderTool, writes_the_frame_the_panel_and_a_fallback_frame_and_says_where) {
    testsupport::TempDir out;
    const std::string command = std::string(FRINGELUX_AE_RENDER_TOOL) + " --param 4=120 --out '" +
                                out.path().string() + "' '" + aetest::testBundle().string() +
                                "' '" FRINGELUX_SAMPLE_IMAGE "'";
    const aetest::CommandResult result = aetest::runCommand(command);
    ASSERT_EQ(result.status, 0) << result.output;
    const struct {
        const char* file;
        Size size;
    } expected[] = {
        {"ae-frame.png", {480, 270}},
        {"ae-about-panel.png", {250, 110}},
        {"ae-fallback.png", {2064, 258}},
        {"ae-about-panel-after-fallback.png", {250, 110}},
    };
    for (const auto& e : expected) {
        const fs::path file = out.path() / e.file;
        const Size size = pngSize(file);
        EXPECT_EQ(size.width, e.size.width) << e.file;
        EXPECT_EQ(size.height, e.size.height) << e.file;
        EXPECT_NE(result.output.find(fs::absolute(file).string()), std::string::npos) << e.file;
    }
}

}  // namespace
