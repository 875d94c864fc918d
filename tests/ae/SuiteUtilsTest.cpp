// The suite utilities over the test host's basic suite: when they acquire, what they release,
// and how each one fails.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "AE_SuiteUtils.h"
#include "AeHost.h"

namespace {

// Tables the test host does not serve itself; their contents are never called here.
const DRAWBOT_DrawbotSuite1 kDraw{};
// The drawbot test tells the suites apart by the addresses of these tables alone.
const DRAWBOT_SupplierSuite1 kSupplier{};
const DRAWBOT_SurfaceSuite2 kSurface{};
const DRAWBOT_PathSuite1 kPath{};

class SuiteUtils : public ::testing::Test {
protected:
    // The host keeps suites by name and version: the surface suite goes in at version 2, the other
    // three at 1.
    void SetUp() override {
        host_.suites().add(kDRAWBOT_DrawSuite, 1, &kDraw);
        host_.suites().add(kDRAWBOT_SupplierSuite, 1, &kSupplier);
        host_.suites().add(kDRAWBOT_SurfaceSuite, 2, &kSurface);
        host_.suites().add(kDRAWBOT_PathSuite, 1, &kPath);
    }

    PF_InData* in() { return &host_.inData(); }
    PF_OutData* out() { return &host_.outData(); }
    int held(const char* name, int version) { return host_.suites().held(name, version); }

    // GoogleTest builds a new fixture for each test, so withheld suites and acquisition counts do
    // not carry over from one test to the next.
    aehost::Host host_;
};

// Turns a thrown int into a return value. 0 stands for "nothing thrown", and an exception of
// another type passes through to GoogleTest, which fails the test.
int thrownCode(const std::function<void()>& action) {
    try {
        action();
    } catch (int code) {
        return code;
    }
    return 0;
}

TEST_F(SuiteUtils, handler_acquires_each_suite_once_and_releases_it_when_it_goes) {
    {
        // The inner block ends the handler's life before the counts are read again, so the zeros
        // below come from its destructor.
        AEGP_SuiteHandler suites(host_.suites().basic());
        EXPECT_EQ(held(kPFHandleSuite, 2), 0);  // nothing before first use
        PF_HandleSuite1* first = suites.HandleSuite1();
        PF_HandleSuite1* second = suites.HandleSuite1();
        EXPECT_EQ(first, second);
        suites.ANSICallbacksSuite1();
        suites.UtilitySuite3();
        // Two calls to HandleSuite1 but one acquisition: the second call got the pointer the
        // handler had kept.
        EXPECT_EQ(host_.suites().acquisitions(kPFHandleSuite, 2), 1);
        EXPECT_EQ(held(kPFANSISuite, 1), 1);
        // The number in an accessor's name is not the version asked of the host: UtilitySuite3
        // takes version 7, and HandleSuite1 version 2.
        EXPECT_EQ(held(kAEGPUtilitySuite, 7), 1);
    }
    EXPECT_EQ(held(kPFHandleSuite, 2), 0);
    EXPECT_EQ(held(kPFANSISuite, 1), 0);
    EXPECT_EQ(held(kAEGPUtilitySuite, 7), 0);
    EXPECT_TRUE(host_.report().empty());
}

TEST_F(SuiteUtils, handler_throws_516_for_a_missing_suite_or_basic_suite) {
    host_.suites().withhold(kPFHandleSuite);
    EXPECT_EQ(thrownCode([&] {
                  AEGP_SuiteHandler suites(host_.suites().basic());
                  suites.HandleSuite1();
              }),
              PF_Err_BAD_CALLBACK_PARAM);
    // Without a basic suite the constructor itself throws; no accessor has to be called.
    EXPECT_EQ(thrownCode([] { AEGP_SuiteHandler suites(nullptr); }), PF_Err_BAD_CALLBACK_PARAM);
    // A host that answers 0 but hands out no table: also missing, and nothing stays held.
    host_.suites().add("PF Effect Custom UI Suite", 1, nullptr);
    EXPECT_EQ(thrownCode([&] {
                  AEGP_SuiteHandler suites(host_.suites().basic());
                  suites.EffectCustomUISuite1();
              }),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(held(kPFEffectCustomUISuite, 1), 0);
    EXPECT_TRUE(host_.report().empty());
}

TEST_F(SuiteUtils, acquire_suite_reports_a_missing_suite_in_the_message) {
    // Starts as a non-null value that is never dereferenced, so the null check below proves that
    // the helper cleared the pointer on failure.
    void* suite = reinterpret_cast<void*>(1);
    host_.suites().withhold(kPFWorldSuite);
    EXPECT_EQ(AEFX_AcquireSuite(in(), out(), kPFWorldSuite, 2, nullptr, &suite), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(suite, nullptr);
    EXPECT_NE(out()->out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(out()->return_msg, "Not able to acquire AEFX Suite.");

    EXPECT_EQ(AEFX_AcquireSuite(in(), out(), kPFWorldSuite, 2, "No world today", &suite),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_STREQ(out()->return_msg, "No world today");
    // The text is an argument of the host's sprintf, never its format.
    EXPECT_EQ(AEFX_AcquireSuite(in(), out(), kPFWorldSuite, 2, "100% missing %s%n", &suite),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_STREQ(out()->return_msg, "100% missing %s%n");

    // A zero result without a table fails as well, and the host is given back what it counted.
    host_.suites().serve(kPFWorldSuite);
    host_.suites().serveEmpty(kPFWorldSuite);
    EXPECT_EQ(AEFX_AcquireSuite(in(), out(), kPFWorldSuite, 2, nullptr, &suite), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(suite, nullptr);
    // The refused requests above were not counted, so this 1 is the empty hand-out. With nothing
    // held afterwards, the helper must have released it although it reported an error.
    EXPECT_EQ(host_.suites().acquisitions(kPFWorldSuite, 2), 1);
    EXPECT_EQ(held(kPFWorldSuite, 2), 0);

    // The failures above left their flag and message behind; the check for zero flags after a
    // success needs a clean block.
    std::memset(out(), 0, sizeof(PF_OutData));
    ASSERT_EQ(AEFX_AcquireSuite(in(), out(), kPFHandleSuite, 2, nullptr, &suite), PF_Err_NONE);
    EXPECT_NE(suite, nullptr);
    EXPECT_EQ(out()->out_flags, 0);
    // Unlike the handler and the scoper, AEFX_AcquireSuite leaves the release to its caller;
    // without this call the suite would still be held when the report is read.
    EXPECT_EQ(AEFX_ReleaseSuite(in(), out(), kPFHandleSuite, 2, nullptr), PF_Err_NONE);
    EXPECT_TRUE(host_.report().empty());
}

TEST_F(SuiteUtils, scoper_throws_13_with_the_message_unless_a_missing_suite_is_allowed) {
    host_.suites().withhold(kPFPixelFormatSuite);
    // The scoper throws A_Err_MISSING_SUITE (13) where the handler throws 516 for a withheld
    // suite, so code that catches these must know which helper it used.
    EXPECT_EQ(thrownCode([&] {
                  AEFX_SuiteScoper<PF_PixelFormatSuite1> formats(in(), kPFPixelFormatSuite, 1, out());
              }),
              A_Err_MISSING_SUITE);
    EXPECT_NE(out()->out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(out()->return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(thrownCode([&] {
                  AEFX_SuiteScoper<PF_PixelFormatSuite1> formats(in(), kPFPixelFormatSuite, 1, out(),
                                                                 "No %s formats");
              }),
              A_Err_MISSING_SUITE);
    EXPECT_STREQ(out()->return_msg, "No %s formats");

    std::memset(out(), 0, sizeof(PF_OutData));
    EXPECT_EQ(
        thrownCode([&] { AEFX_SuiteScoper<PF_PixelFormatSuite1> formats(in(), kPFPixelFormatSuite, 1); }),
        A_Err_MISSING_SUITE);
    EXPECT_EQ(out()->out_flags, 0);  // no out_data given: nothing written

    // With true as the second template argument a withheld suite is no error, and the caller has
    // to test get() for null. This object lives to the end of the test but holds no suite, so it
    // adds nothing to the final report.
    AEFX_SuiteScoper<PF_PixelFormatSuite1, true> optional(in(), kPFPixelFormatSuite, 1, out());
    EXPECT_EQ(optional.get(), nullptr);
    EXPECT_EQ(out()->out_flags, 0);

    // Without a basic suite: 516 with the message, as the other helpers give, missing allowed or not.
    in()->pica_basicP = nullptr;
    EXPECT_EQ(thrownCode([&] { AEFX_SuiteScoper<PF_HandleSuite1> handles(in(), kPFHandleSuite, 2, out()); }),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_NE(out()->out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(out()->return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(thrownCode([&] { AEFX_SuiteScoper<PF_HandleSuite1, true> handles(in(), kPFHandleSuite, 2); }),
              PF_Err_BAD_CALLBACK_PARAM);
    // The next scoper reaches the host through in_data, so the pointer has to be back before it is
    // built.
    in()->pica_basicP = host_.suites().basic();

    std::memset(out(), 0, sizeof(PF_OutData));
    {
        AEFX_SuiteScoper<PF_HandleSuite1> handles(in(), kPFHandleSuite, 2, out());
        EXPECT_NE(handles.get(), nullptr);
        // Held exactly as long as the scoper lives: 1 inside the block, 0 right after it.
        EXPECT_EQ(held(kPFHandleSuite, 2), 1);
    }
    EXPECT_EQ(held(kPFHandleSuite, 2), 0);
    EXPECT_TRUE(host_.report().empty());
}

TEST_F(SuiteUtils, drawbot_suites_are_acquired_in_order_up_to_the_first_missing_one) {
    DRAWBOT_Suites suites{};
    ASSERT_EQ(AEFX_AcquireDrawbotSuites(in(), out(), &suites), PF_Err_NONE);
    // Comparing addresses also catches two tables stored in each other's fields.
    EXPECT_EQ(suites.drawbot_suiteP, &kDraw);
    EXPECT_EQ(suites.supplier_suiteP, &kSupplier);
    EXPECT_EQ(suites.surface_suiteP, &kSurface);
    EXPECT_EQ(suites.path_suiteP, &kPath);
    // The release is not given the struct and so cannot clear its pointers; they must not be used
    // after this call.
    EXPECT_EQ(AEFX_ReleaseDrawbotSuites(in(), out()), PF_Err_NONE);
    EXPECT_TRUE(host_.report().empty());

    // The surface suite is third in the order, so the second round fails after the draw and
    // supplier suites and before the path suite is asked for.
    host_.suites().withhold(kDRAWBOT_SurfaceSuite);
    DRAWBOT_Suites partial{};
    EXPECT_EQ(AEFX_AcquireDrawbotSuites(in(), out(), &partial), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(partial.surface_suiteP, nullptr);
    EXPECT_EQ(partial.path_suiteP, nullptr);
    // The total is still 1 from the successful round; a helper that went on past the missing suite
    // would have made it 2.
    EXPECT_EQ(host_.suites().acquisitions(kDRAWBOT_PathSuite, 1), 1);  // only the first round

    // Removes the message of the surface failure, so the text compared below can only come from
    // the null-pointer call, which also has an error code of its own.
    std::memset(out(), 0, sizeof(PF_OutData));
    EXPECT_EQ(AEFX_AcquireDrawbotSuites(in(), out(), nullptr), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    EXPECT_STREQ(out()->return_msg, "NULL suite pointer passed to AEFX_AcquireDrawbotSuites");
}

TEST(UnionLRect, grows_to_the_bounding_box_and_ignores_empty_rectangles) {
    // Values read left, top, right, bottom. In the second case the smaller left and top (-4 and 0)
    // and the larger right and bottom (10 and 30) give {-4, 0, 10, 30}.
    const struct {
        PF_LRect src, dst, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {0, 0, 20, 20}}, {{-4, 2, 3, 30}, {0, 0, 10, 10}, {-4, 0, 10, 30}},
        {{0, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 10, 10}},  // empty dst: a copy
        {{3, 3, 3, 9}, {0, 0, 0, 0}, {3, 3, 3, 9}},      // ... even of an empty src
        {{5, 5, 5, 9}, {0, 0, 4, 4}, {0, 0, 4, 4}},      // empty src (no width): no change
        {{5, 9, 8, 2}, {0, 0, 4, 4}, {0, 0, 4, 4}},      // empty src (top below bottom)
        {{1, 1, 2, 2}, {10, 10, 10, 20}, {1, 1, 2, 2}},  // dst without width counts as empty
    };
    for (const auto& c : cases) {
        // The union is written into its second argument, so each case works on a copy of its const
        // entry.
        PF_LRect dst = c.dst;
        // An empty dst is decided before an empty src: {3, 3, 3, 9} into {0, 0, 0, 0} gives {3, 3,
        // 3, 9}, while testing src first would leave dst at zeros.
        UnionLRect(&c.src, &dst);
        EXPECT_EQ(dst.left, c.expected.left);
        EXPECT_EQ(dst.top, c.expected.top);
        EXPECT_EQ(dst.right, c.expected.right);
        EXPECT_EQ(dst.bottom, c.expected.bottom);
    }
}

}  // namespace
