// Pieces of the OpenFX plug-in that no host call reaches in every case: the bit-depth names and
// layouts, the parameter ids by unique name and the splitting of choice texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageEffect.h"
#include "ImageProcessor.h"
#include "OFXBuilder.h"

namespace {

TEST(OfxBitDepths, names_and_layouts_by_number) {
    struct Case {
        int depth;
        const char* name;
        std::optional<PixelFormat> format;
    };
    const Case cases[] = {
        {0, "None", std::nullopt},
        {1, "8-bit (UByte)", PixelFormat::DV_U8_RGBA},
        {2, "16-bit (UShort)", PixelFormat::DV_U16_RGBA},
        {3, "16-bit Half", PixelFormat::DV_HALF_RGBA},
        {4, "32-bit Float", PixelFormat::DV_F32_RGBA},
        {5, "Custom", std::nullopt},
        {6, "Unknown BitDepth", std::nullopt},
        {-1, "Unknown BitDepth", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(bitDepthName(c.depth), c.name) << c.depth;
        EXPECT_EQ(pixelFormatForBitDepth(c.depth), c.format) << c.depth;
    }
}

TEST(OfxParamIds, first_entry_with_the_unique_name_in_set_order) {
    EXPECT_EQ(paramIdByName("param_8_browse_qov_plugins"), 8);
    EXPECT_EQ(paramIdByName("param_1_samples"), 1);
    EXPECT_EQ(paramIdByName("param_2_strength"), 2);
    EXPECT_EQ(paramIdByName("param_10_separation"), 10);
    EXPECT_EQ(paramIdByName("param_9_edge_attraction_power"), 9);
    EXPECT_EQ(paramIdByName("param_11_direction"), 11);
    EXPECT_EQ(paramIdByName("param_7_edge_mode"), 7);
    // Not in the OpenFX set: the About panel, the button's group, anything else.
    EXPECT_EQ(paramIdByName("param_100_about"), -1);
    EXPECT_EQ(paramIdByName("param_8_browse_qov_plugins_grp"), -1);
    EXPECT_EQ(paramIdByName(""), -1);
}

TEST(OfxChoices, split_at_each_bar) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(up::splitChoices("Both|Inward|Outward"), (Pieces{"Both", "Inward", "Outward"}));
    EXPECT_EQ(up::splitChoices(""), Pieces{});
    EXPECT_EQ(up::splitChoices("A|"), Pieces{"A"});
    EXPECT_EQ(up::splitChoices("A||B"), (Pieces{"A", "", "B"}));
    EXPECT_EQ(up::splitChoices("|A"), (Pieces{"", "A"}));
}

}  // namespace
