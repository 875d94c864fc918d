// The parameter builder's edge cases, on the test host's add_param: names cut to 31 characters,
// fixed-point truncation, choice counts, and the index and count bookkeeping.
#include <gtest/gtest.h>

#include <string>

#include "AEBuilder.h"
#include "AeHost.h"

namespace {

// `host_` must stay declared before `builder_`, which is constructed with the addresses of the
// host's data. The builder's last argument, 1, is the first index it hands out.
class Builder : public ::testing::Test {
protected:
    // Needs at least one parameter added before the call, since it takes the back of the host's
    // list.
    PF_ParamDef lastDef() { return host_.interaction().addedParams().back().def(); }

    aehost::Host host_;
    up::AEBuilder builder_{&host_.inData(), &host_.outData(), 1};
};

// The second name has exactly 31 characters and must survive whole, which pins the limit from both
// sides.
TEST_F(Builder, cuts_names_to_31_characters) {
    const std::string forty = "A forty character parameter name, really";
    ASSERT_EQ(forty.size(), 40U);
    builder_.intSlider(1, "param_1_x", forty.c_str(), 0, 10, 0, 10, 5);
    EXPECT_EQ(std::string(lastDef().name), forty.substr(0, 31));
    builder_.intSlider(2, "param_2_x", "Exactly thirty-one characters!!", 0, 10, 0, 10, 5);
    EXPECT_EQ(std::string(lastDef().name), "Exactly thirty-one characters!!");
}

TEST_F(Builder, truncates_fixed_point_values_toward_zero) {
    // The fixed form is the value times 65536 with the fraction dropped: 0.99999 gives 65535.3, so
    // 65535. The negative case tells truncation from rounding down, which would give -65536.
    const struct {
        float value;
        PF_Fixed fixed;
    } cases[] = {
        {0.99999f, 65535}, {40.0f, 2621440}, {-0.99999f, -65535}, {-1.5f, -98304}, {500.0f, 32768000}};
    for (const auto& c : cases) {
        builder_.fixedSlider(2, "param_2_strength", "Strength", c.value, c.value, c.value, c.value, c.value,
                             100.0f, 1);
        const PF_ParamDef def = lastDef();
        EXPECT_EQ(def.u.fd.valid_min, c.fixed) << c.value;
        EXPECT_EQ(def.u.fd.dephault, c.fixed) << c.value;
        EXPECT_EQ(def.u.fd.value, c.fixed) << c.value;
    }
}

TEST_F(Builder, counts_choices_at_the_bars) {
    // The count is the number of bars plus one, and empty choices count: "A||C|" has three bars,
    // so 4, and an empty string still gives 1.
    const struct {
        const char* choices;
        A_short count;
    } cases[] = {{"Only", 1}, {"", 1}, {"A|B", 2}, {"A||C|", 4}};
    for (const auto& c : cases) {
        builder_.popup(11, "param_11_direction", "Direction", c.choices, 0);
        const PF_ParamDef def = lastDef();
        EXPECT_EQ(def.u.pd.num_choices, c.count) << c.choices;
        // This compares pointers, not text: the definition must refer to the caller's string
        // itself, so that string has to outlive it.
        EXPECT_EQ(def.u.pd.u.namesptr, c.choices);
        EXPECT_EQ(def.u.pd.value, 1);  // the first choice, counted from 1
        EXPECT_EQ(def.u.pd.dephault, 1);
    }
}

TEST_F(Builder, gives_consecutive_indices_and_keeps_the_count) {
    // The returned index follows the order of the calls, not the number passed first: 8, 1 and 100
    // get 1, 2 and 3. The count started at 1, so it ends at 4.
    EXPECT_EQ(builder_.button(8, "param_8_browse", "Browse", "Check"), 1);
    EXPECT_EQ(builder_.intSlider(1, "param_1_samples", "Samples", 1, 64, 1, 64, 16), 2);
    EXPECT_EQ(builder_.custom(100, "About", 250, 90), 3);
    EXPECT_EQ(builder_.count, 4);
    EXPECT_EQ(host_.outData().num_params, 4);
    const auto added = host_.interaction().addedParams();
    ASSERT_EQ(added.size(), 3U);
    for (const auto& p : added) {
        EXPECT_EQ(p.requestedIndex, -1);  // always appended
    }
    // The custom interface is registered by the first custom parameter, once per process.
    builder_.custom(100, "About", 250, 90);
    EXPECT_EQ(host_.interaction().registeredUIs().size(), 1U);
}

}  // namespace
