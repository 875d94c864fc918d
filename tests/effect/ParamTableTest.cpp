// The parameter framework and the effect's parameter table.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FringeluxUniforms.h"
#include "ParamDefaults.h"
#include "ParamTable.h"
#include "UParams.h"

namespace {

// The name is "param_", the id, "_" and the display name in lower case. Spaces, hyphens and dots
// become underscores, and other punctuation and non-ASCII bytes are dropped: "a-b.c d" with id 4
// gives "param_4_a_b_c_d".
TEST(GenUniqueName, FollowsTheNamingRule) {
    struct Case {
        unsigned id;
        const char* name;
        const char* expected;
    };
    // The edge rows matter most: a name of punctuation only, or an empty one, still gives the
    // prefix with its trailing underscore, and both bytes of the UTF-8 letter between X and Y
    // vanish without leaving one.
    const Case cases[] = {
        {9, "Edge Attraction Power", "param_9_edge_attraction_power"},
        {8, "Browse Qov Plugins", "param_8_browse_qov_plugins"},
        {100, "About", "param_100_about"},
        {3, "!?/()", "param_3_"},
        {4, "a-b.c d", "param_4_a_b_c_d"},
        {0, "X\xC3\xA9Y", "param_0_xy"},
        {7, "", "param_7_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(up::genUniqueName(c.id, c.name), c.expected) << c.name;
    }
}

// The factories copy their arguments, open the slider range to the valid range, name the entry
// and leave it unregistered; the integer ones take the `<T, unsigned, 0>` and
// `<T, unsigned, int, 0>` template argument forms.
TEST(ParamFactories, FillEveryFieldInTheDocumentedCallForms) {
    // Only one pair of bounds is passed, 2 and 50, and it must arrive in both the valid and the
    // slider range.
    const auto samples =
        up::intSlider<FringeluxUniforms, unsigned, 0>(1, &FringeluxUniforms::samples, "Samples", 2, 50, 9u);
    EXPECT_EQ(samples.member, &FringeluxUniforms::samples);
    // Compared as one vector, so a failure prints all four bounds together.
    EXPECT_EQ((std::vector<int>{samples.validMin, samples.validMax, samples.sliderMin, samples.sliderMax}),
              (std::vector<int>{2, 50, 2, 50}));
    EXPECT_EQ(samples.defaultValue, 9u);
    EXPECT_EQ(samples.id, 1u);
    EXPECT_EQ(samples.uniqueName, "param_1_samples");
    // -1 marks an entry no builder has registered yet; build() replaces it with the index the host
    // returns.
    EXPECT_EQ(samples.handle, -1);

    const auto mode = up::popup<FringeluxUniforms, unsigned, int, 0>(7, &FringeluxUniforms::border_type,
                                                                     "Edge Mode", "A|B|C", 2);
    EXPECT_EQ(mode.member, &FringeluxUniforms::border_type);
    EXPECT_STREQ(mode.choices, "A|B|C");
    EXPECT_EQ(mode.defaultValue, 2);
    EXPECT_EQ(mode.uniqueName, "param_7_edge_mode");
    EXPECT_EQ(mode.handle, -1);

    // The arguments after the default 40 are divisor, precision and flags. The divisor turns
    // slider units into uniform units, so 40 with a divisor of 100 means 0.4.
    const auto strength = up::fixedSlider<FringeluxUniforms>(2, &FringeluxUniforms::strength, "Strength",
                                                             1.0f, 300.0f, 40.0f, 100.0f, 2, 1);
    EXPECT_EQ((std::vector<float>{strength.sliderMin, strength.sliderMax, strength.divisor}),
              (std::vector<float>{1.0f, 300.0f, 100.0f}));
    EXPECT_EQ(strength.precision, 2);
    EXPECT_EQ(strength.flags, 1);
    EXPECT_EQ(strength.handle, -1);

    // A float slider has no divisor. The percent flag is what marks its value as scaled, by 0.01
    // in uniform units.
    const auto power = up::floatSlider<FringeluxUniforms>(9, &FringeluxUniforms::power, "Power", 1.0f, 8.0f,
                                                          4.0f, 1, up::kFlagPercent);
    EXPECT_EQ((std::vector<float>{power.sliderMin, power.sliderMax, power.defaultValue}),
              (std::vector<float>{1.0f, 8.0f, 4.0f}));
    EXPECT_EQ(power.flags, up::kFlagPercent);

    const auto about = up::about<FringeluxUniforms>(100, "About", 250, 90);
    EXPECT_EQ(about.width, 250);
    EXPECT_EQ(about.height, 90);
    EXPECT_EQ(about.handle, -1);
    // A button fills no uniform, so its factory needs neither a uniforms type nor a member.
    const auto browse = up::button(8, "Browse", "More");
    EXPECT_STREQ(browse.label, "More");
    EXPECT_EQ(browse.uniqueName, "param_8_browse");
}

// A builder that records every call and hands out host indices 1, 2, 3 ...
struct RecordingBuilder {
    std::vector<std::string> calls;
    // Index the next registration returns. Each call hands out one and counts up, and a test may
    // set another starting point to tell two builds apart.
    int next = 1;

    // The only call that gets no unique name, so the test of the full table checks the About
    // entry's name on the entry itself.
    int custom(unsigned id, const char* name, int width, int height) {
        calls.push_back("custom " + std::to_string(id) + " " + name + " " + std::to_string(width) + "x" +
                        std::to_string(height));
        return next++;
    }
    int button(unsigned id, std::string uniqueName, const char* name, const char* label) {
        calls.push_back("button " + std::to_string(id) + " " + uniqueName + " " + name + " / " + label);
        return next++;
    }
    // The valid range comes before the slider range. Both go into the record, so swapped or
    // missing bounds show up as a different text.
    int intSlider(unsigned id, std::string uniqueName, const char* name, int validMin, int validMax,
                  int sliderMin, int sliderMax, unsigned defaultValue) {
        calls.push_back("int " + std::to_string(id) + " " + uniqueName + " " + name + " " +
                        std::to_string(validMin) + ".." + std::to_string(validMax) + " " +
                        std::to_string(sliderMin) + ".." + std::to_string(sliderMax) + " " +
                        std::to_string(defaultValue));
        return next++;
    }
    // Bounds and default are recorded in slider units with the divisor beside them: Strength gives
    // "0..500 0..500 40 /100 p1". Flags are not part of this call.
    int fixedSlider(unsigned id, std::string uniqueName, const char* name, float validMin, float validMax,
                    float sliderMin, float sliderMax, float defaultValue, float divisor, int precision) {
        calls.push_back("fixed " + std::to_string(id) + " " + uniqueName + " " + name + " " + num(validMin) +
                        ".." + num(validMax) + " " + num(sliderMin) + ".." + num(sliderMax) + " " +
                        num(defaultValue) + " /" + num(divisor) + " p" + std::to_string(precision));
        return next++;
    }
    // Unlike the fixed slider it passes flags and no divisor; the record ends in "f0" for an entry
    // without flags.
    int floatSlider(unsigned id, std::string uniqueName, const char* name, float validMin, float validMax,
                    float sliderMin, float sliderMax, float defaultValue, int precision, short flags) {
        calls.push_back("float " + std::to_string(id) + " " + uniqueName + " " + name + " " + num(validMin) +
                        ".." + num(validMax) + " " + num(sliderMin) + ".." + num(sliderMax) + " " +
                        num(defaultValue) + " p" + std::to_string(precision) + " f" + std::to_string(flags));
        return next++;
    }
    int popup(unsigned id, std::string uniqueName, const char* name, const char* choices, int defaultValue) {
        calls.push_back("popup " + std::to_string(id) + " " + uniqueName + " " + name + " [" + choices +
                        "] " + std::to_string(defaultValue));
        return next++;
    }

    // Drops the decimals std::to_string would add, so 500.0f reads "500" rather than "500.000000".
    // This suits the whole-number bounds and defaults of the table; a fraction would be cut off.
    static std::string num(float v) { return std::to_string(static_cast<int>(v)); }
};

// Expected registrations in table order, which is not the order of the ids. Both host builds are
// compared with this one list, so a changed name, id, range or default in the table has to be
// changed here too.
const std::vector<std::string> kOfxCalls = {
    "button 8 param_8_browse_qov_plugins Browse Qov Plugins / Check out more!",
    "int 1 param_1_samples Samples 1..64 1..64 16",
    "fixed 2 param_2_strength Strength 0..500 0..500 40 /100 p1",
    "fixed 10 param_10_separation Separation 0..100 0..100 100 /100 p1",
    "float 9 param_9_edge_attraction_power Edge Attraction Power 1..8 1..8 4 p1 f0",
    "popup 11 param_11_direction Direction [Both|Inward|Outward] 1",
    "popup 7 param_7_edge_mode Edge Mode [Transparency|Mirror Repeat|Clamp to Edge|Repeat] 1",
};

TEST(ParamTable, AfterEffectsBuildRegistersEightEntriesWithHandlesOneToEight) {
    // Built on a set of its own, because build() writes handles into the entries and the shared
    // tables must stay unregistered.
    auto set = fringelux::params::makeAeParams();
    EXPECT_EQ(set.get<0>().handle, -1);
    EXPECT_EQ(set.get<7>().handle, -1);

    RecordingBuilder builder;
    set.build(builder);

    // The After Effects table is the OpenFX list with the About panel in front.
    std::vector<std::string> expected = {"custom 100 About 250x90"};
    expected.insert(expected.end(), kOfxCalls.begin(), kOfxCalls.end());
    EXPECT_EQ(builder.calls, expected);
    // Handles follow the order of registration and not the ids: About has id 100 but is registered
    // first and gets 1.
    EXPECT_EQ(set.get<0>().handle, 1);
    EXPECT_EQ(set.get<1>().handle, 2);
    EXPECT_EQ(set.get<2>().handle, 3);
    EXPECT_EQ(set.get<3>().handle, 4);
    EXPECT_EQ(set.get<4>().handle, 5);
    EXPECT_EQ(set.get<5>().handle, 6);
    EXPECT_EQ(set.get<6>().handle, 7);
    EXPECT_EQ(set.get<7>().handle, 8);
    EXPECT_EQ(set.get<0>().uniqueName, "param_100_about");

    // A second parameter set-up overwrites the handles.
    RecordingBuilder again;
    // Starting at 20 makes new handles differ from the old 1 to 8, so an entry that kept its first
    // handle would be noticed. Eight entries then end at 27.
    again.next = 20;
    set.build(again);
    EXPECT_EQ(set.get<0>().handle, 20);
    EXPECT_EQ(set.get<7>().handle, 27);
}

TEST(ParamTable, OpenFxSetHasTheSameEntriesWithoutTheAboutPanel) {
    EXPECT_EQ(fringelux::params::OfxParamSet::size(), 7u);
    EXPECT_EQ(fringelux::params::AeParamSet::size(), 8u);
    auto set = fringelux::params::makeOfxParams();
    RecordingBuilder builder;
    set.build(builder);
    // Comparing the whole list also shows that no custom call is made for this set.
    EXPECT_EQ(builder.calls, kOfxCalls);
}

TEST(ParamTable, SharedTablesStartUnregistered) {
    // Samples is at index 2 here because the About panel and the button come first. Without the
    // panel everything moves down by one, so the button is at index 0 of the OpenFX table.
    EXPECT_EQ(fringelux::kParams.get<2>().handle, -1);
    EXPECT_EQ(fringelux::kParams.get<2>().uniqueName, "param_1_samples");
    EXPECT_EQ(fringelux::kOfxParams.get<0>().uniqueName, "param_8_browse_qov_plugins");
}

// A source that records the order of reads, fails the reads it is told to and stores a
// recognisable value into every member it reads successfully.
struct RecordingSource {
    // Mutable because the read functions are const and still have to log their calls.
    mutable std::vector<std::string> reads;
    // Display name of the entry whose read is to fail; it is compared with the names the entries
    // carry.
    std::string failing;

    // Logs the read before deciding its result, so failed reads appear in the order too. 7 is just
    // a nonzero status the tests can recognise.
    int status(const std::string& name) const {
        reads.push_back(name);
        return name == failing ? 7 : 0;
    }
    // Custom and button entries have nothing to store, but their reads are logged and their status
    // counts like the others.
    int read(const up::CustomParam<FringeluxUniforms>& p, FringeluxUniforms&) const { return status(p.name); }
    int read(const up::ButtonParam& p, FringeluxUniforms&) const { return status(p.name); }
    // Stores `value` at the entry's member when the read succeeds.
    template <class Entry, class Value>
    int store(const Entry& p, FringeluxUniforms& out, Value value) const {
        const int s = status(p.name);
        // A failed read must not touch the output, since the tests check that the caller's value
        // survives it.
        if (s == 0) {
            out.*p.member = value;
        }
        return s;
    }
    int read(const up::IntParam<FringeluxUniforms>& p, FringeluxUniforms& out) const {
        // 33 lies inside the Samples range 1..64 and differs from the default 16, so it shows that
        // the value came from the read.
        return store(p, out, 33u);
    }
    int read(const up::FixedParam<FringeluxUniforms>& p, FringeluxUniforms& out) const {
        // Divides like a real source does: 250 / 100 = 2.5. That fits Strength, whose range is
        // 0..5 in uniform units, but is beyond Separation's 0..1.
        return store(p, out, 250.0f / p.divisor);
    }
    int read(const up::FloatParam<FringeluxUniforms>& p, FringeluxUniforms& out) const {
        return store(p, out, 2.5f);
    }
    int read(const up::PopupParam<FringeluxUniforms>& p, FringeluxUniforms& out) const {
        // A valid choice in both popups: the last index of Direction's three entries and the third
        // of Edge Mode's four.
        return store(p, out, 2u);
    }
};

TEST(ParamFetch, ReadsEveryEntryInOrderAndReportsTheLastStatus) {
    RecordingSource source;
    FringeluxUniforms u{};
    EXPECT_EQ(fringelux::kParams.fetch(source, u), 0);
    // Table order, with the two entries that store nothing included. The handles are not needed
    // here, as the shared table was never built.
    const std::vector<std::string> order = {"About",      "Browse Qov Plugins",    "Samples",   "Strength",
                                            "Separation", "Edge Attraction Power", "Direction", "Edge Mode"};
    EXPECT_EQ(source.reads, order);
    EXPECT_EQ(u.samples, 33u);
    EXPECT_FLOAT_EQ(u.strength, 2.5f);
    EXPECT_FLOAT_EQ(u.overlap, 1.0f);  // 250 is beyond Separation's 0..100: held to 100
    EXPECT_FLOAT_EQ(u.power, 2.5f);
    EXPECT_EQ(u.direction, 2u);
    EXPECT_EQ(u.border_type, 2u);
    // No table entry writes border_width, so it keeps the zero from the initialisation.
    EXPECT_EQ(u.border_width, 0u);
}

// fetch() returns the status of its last read, not of the first failure. The 7 from Samples is
// overwritten by the zeros that follow, so a caller cannot rely on the result to learn that an
// earlier entry failed.
TEST(ParamFetch, FailedSamplesReadStillReturnsZeroAndLeavesSamples) {
    RecordingSource source;
    source.failing = "Samples";
    FringeluxUniforms u{};
    u.samples = 5;
    EXPECT_EQ(fringelux::kParams.fetch(source, u), 0);
    EXPECT_EQ(u.samples, 5u);
    // Direction comes after Samples in the table, so its value proves that fetching went on after
    // the failure.
    EXPECT_EQ(u.direction, 2u);
}

// Edge Mode is the last entry, so no later read replaces its status and the 7 reaches the caller.
// Its member keeps the caller's zero; the default is not filled in.
TEST(ParamFetch, FailedLastReadIsReported) {
    RecordingSource source;
    source.failing = "Edge Mode";
    FringeluxUniforms u{};
    EXPECT_EQ(fringelux::kOfxParams.fetch(source, u), 7);
    EXPECT_EQ(u.border_type, 0u);
    EXPECT_EQ(source.reads.size(), 7u);
}

// A source that hands one entry a value as a host might (stored the way the adapters' sources
// store it: integers and choices as the host's signed value, sliders in uniform units) and reads
// nothing for the others.
struct OneValueSource {
    std::string entry;
    // Only one of the two values is used, chosen by the type of the entry's member: `number` for
    // float members and `integer` for the others.
    std::int32_t integer = 0;
    float number = 0.0f;

    template <class Entry>
    int read(const Entry& p, FringeluxUniforms& out) const {
        // Decided at compile time for each entry type: a type without a member is skipped, as the
        // code below would not compile for it.
        if constexpr (requires { p.member; }) {
            if (p.name == entry) {
                using Member = std::remove_reference_t<decltype(out.*p.member)>;
                if constexpr (std::is_same_v<Member, float>) {
                    out.*p.member = number;
                } else {
                    // The members are unsigned, so a negative host value wraps: -5 is stored as
                    // 4294967291. fetch() has to see it as a signed value again, or it would be
                    // held to the upper bound instead of the lower one.
                    out.*p.member = static_cast<Member>(integer);
                }
            }
        }
        return 0;
    }
};

// Every value a host hands over reaches the uniforms inside the entry's declared range: beyond
// a bound it is the bound (infinities too), a NaN is the default, a choice off the list is the
// nearest end of it. In-range values pass unchanged.
TEST(ParamFetch, HoldsEveryValueToItsDeclaredRange) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct IntCase {
        const char* entry;
        std::int32_t value;
        std::uint32_t expected;
        // A pointer to member lets each row name the uniform its entry fills, so one loop can
        // check all three integer entries.
        std::uint32_t FringeluxUniforms::*member;
    };
    // Rows cover the values on each bound, beyond it and at the limits of the type. Choices count
    // from zero: Direction has three, so 3 becomes 2, and Edge Mode has four, so 4 becomes 3.
    const IntCase ints[] = {
        {"Samples", 1000000, 64, &FringeluxUniforms::samples},
        {"Samples", 65, 64, &FringeluxUniforms::samples},
        {"Samples", kMax, 64, &FringeluxUniforms::samples},
        {"Samples", 0, 1, &FringeluxUniforms::samples},
        {"Samples", -5, 1, &FringeluxUniforms::samples},
        {"Samples", kMin, 1, &FringeluxUniforms::samples},
        {"Samples", 1, 1, &FringeluxUniforms::samples},
        {"Samples", 64, 64, &FringeluxUniforms::samples},
        {"Samples", 33, 33, &FringeluxUniforms::samples},
        {"Direction", 3, 2, &FringeluxUniforms::direction},
        {"Direction", 1000, 2, &FringeluxUniforms::direction},
        {"Direction", -1, 0, &FringeluxUniforms::direction},
        {"Direction", kMin, 0, &FringeluxUniforms::direction},
        {"Direction", 1, 1, &FringeluxUniforms::direction},
        {"Edge Mode", 4, 3, &FringeluxUniforms::border_type},
        {"Edge Mode", kMax, 3, &FringeluxUniforms::border_type},
        {"Edge Mode", -1, 0, &FringeluxUniforms::border_type},
        {"Edge Mode", 0, 0, &FringeluxUniforms::border_type},
        {"Edge Mode", 3, 3, &FringeluxUniforms::border_type},
    };
    for (const IntCase& c : ints) {
        FringeluxUniforms u{};
        // Integers go through the After Effects table and the floats below through the OpenFX one,
        // so both sets are shown to hold their values.
        EXPECT_EQ(fringelux::kParams.fetch(OneValueSource{c.entry, c.value, 0.0f}, u), 0);
        EXPECT_EQ(u.*c.member, c.expected) << c.entry << " " << c.value;
    }

    struct FloatCase {
        const char* entry;
        float value;
        float expected;
        float FringeluxUniforms::*member;
    };
    // Expected values are in uniform units. Strength's 0..500 over 100 gives 0..5 and its default
    // 40 gives 0.4; Separation's 0..100 gives 0..1 with default 1. Edge Attraction Power has no
    // divisor and keeps 1..8 with default 4.
    const FloatCase floats[] = {
        {"Strength", 1e6f, 5.0f, &FringeluxUniforms::strength},
        {"Strength", 5.5f, 5.0f, &FringeluxUniforms::strength},
        {"Strength", -0.1f, 0.0f, &FringeluxUniforms::strength},
        {"Strength", kInf, 5.0f, &FringeluxUniforms::strength},
        {"Strength", -kInf, 0.0f, &FringeluxUniforms::strength},
        {"Strength", kNaN, 0.4f, &FringeluxUniforms::strength},
        {"Strength", 2.5f, 2.5f, &FringeluxUniforms::strength},
        {"Separation", 2.5f, 1.0f, &FringeluxUniforms::overlap},
        {"Separation", -kInf, 0.0f, &FringeluxUniforms::overlap},
        {"Separation", kNaN, 1.0f, &FringeluxUniforms::overlap},
        {"Separation", 0.25f, 0.25f, &FringeluxUniforms::overlap},
        {"Edge Attraction Power", 0.0f, 1.0f, &FringeluxUniforms::power},
        {"Edge Attraction Power", 100.0f, 8.0f, &FringeluxUniforms::power},
        {"Edge Attraction Power", kInf, 8.0f, &FringeluxUniforms::power},
        {"Edge Attraction Power", -kInf, 1.0f, &FringeluxUniforms::power},
        {"Edge Attraction Power", kNaN, 4.0f, &FringeluxUniforms::power},
        {"Edge Attraction Power", 3.0f, 3.0f, &FringeluxUniforms::power},
    };
    for (const FloatCase& c : floats) {
        FringeluxUniforms u{};
        EXPECT_EQ(fringelux::kOfxParams.fetch(OneValueSource{c.entry, 0, c.value}, u), 0);
        // The bounds and defaults are the table's, through the sources' own arithmetic.
        EXPECT_EQ(u.*c.member, c.expected) << c.entry << " " << c.value;
    }
}

// A percentage slider's range is held in uniform units (x 0.01), its NaN becomes its default.
TEST(ParamFetch, HoldsAPercentageSliderInUniformUnits) {
    // A set with a single entry made for this test, as the effect's own float slider carries no
    // percent flag. Its range 10..100 with default 50 becomes 0.1..1 with default 0.5.
    const auto set = up::makeSet<FringeluxUniforms>(up::floatSlider<FringeluxUniforms>(
        9, &FringeluxUniforms::power, "Percent", 10.0f, 100.0f, 50.0f, 1, up::kFlagPercent));
    // The products are written out so that the expected values are rounded like a product by
    // 0.01f, since the comparison is exact. 5 is inside the slider range but far above 1 in
    // uniform units, so it is held to 1; 0 is raised to 0.1.
    const std::pair<float, float> cases[] = {{5.0f, 100.0f * 0.01f},
                                             {0.0f, 10.0f * 0.01f},
                                             {std::numeric_limits<float>::quiet_NaN(), 50.0f * 0.01f},
                                             {0.75f, 0.75f}};
    for (const auto& [value, expected] : cases) {
        FringeluxUniforms u{};
        set.fetch(OneValueSource{"Percent", 0, value}, u);
        EXPECT_EQ(u.power, expected) << value;
    }
}

// Only what a read stored is held: a failed read leaves the caller's value alone.
TEST(ParamFetch, AFailedReadIsNotHeld) {
    RecordingSource source;
    source.failing = "Samples";
    FringeluxUniforms u{};
    // Far outside 1..64 on purpose: if the range were applied after a failed read as well, this
    // would come back as 64.
    u.samples = 1000;
    fringelux::kOfxParams.fetch(source, u);
    EXPECT_EQ(u.samples, 1000u);
}

TEST(ParamDefaults, FillTheTableDefaults) {
    // Defaults arrive in uniform units without any host or source: Strength's 40 and Separation's
    // 100 are divided by 100, while 16 samples and a power of 4 are taken as they are.
    // border_width has no entry and stays zero.
    const FringeluxUniforms u = fringelux::params::defaultUniforms();
    EXPECT_EQ(u.samples, 16u);
    EXPECT_FLOAT_EQ(u.strength, 0.4f);
    EXPECT_FLOAT_EQ(u.overlap, 1.0f);
    EXPECT_FLOAT_EQ(u.power, 4.0f);
    EXPECT_EQ(u.direction, 1u);
    EXPECT_EQ(u.border_type, 1u);
    EXPECT_EQ(u.border_width, 0u);
}

}  // namespace
