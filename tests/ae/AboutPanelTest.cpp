// The About panel, with the adapter's units in this process so that the test holds the engine's
// adapter text and render warning: the Drawbot calls with their coordinates and colours, the
// guarded steps after each kind of failure, the balance of every object, suite and lock, and the
// panel's picture against a golden image.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AE_EffectSuites.h"
#include "AboutPanel.h"
#include "AeHost.h"
#include "AeTestSupport.h"
#include "DrawbotHost.h"
#include "DrawbotWrappers.h"
#include "GlobalData.h"
#include "Logger.h"
#include "PanelServices.h"
#include "TempDir.h"
#include "UIHandlers.h"
#include "engine.h"

// Sends events to the panel's handler in a simulated host and checks what the recorder drawbot_
// saw. SetUp() leaves a locked global data block that points at a small gradient image, draw()
// passes one event to HandleEvent, and the tests then read the recorded calls in drawing order.
// The engine is one object for the whole process, so its state has to be set before draw() and is
// put back in TearDown(). One test enters through EffectMain, declared here, because that is where
// an exception becomes an error code.
extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra);

namespace {

using aehost::DrawbotCall;
using aehost::DrawbotHost;

// Left, top, right, bottom: the control is 260 - 10 = 250 wide and 130 - 20 = 110 high, which are
// the sizes the box is expected to be filled with.
constexpr PF_LRect kArea{10, 20, 260, 130};  // the control's rectangle in the panel
constexpr int kImageWidth = 250;
constexpr int kImageHeight = 70;

// Compares exactly, without a tolerance: the recorded components must be the very float values
// written in the test.
bool sameColour(const aehost::Rgba& c, float r, float g, float b, float a) {
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

class AboutPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // The base name and the folder must match the path aetest::logFile() builds, or the log
        // checks below would read another file.
        logger::set_log_base("com.qov.fringelux_AE");
        logger::set_folder("Quorvane");
        // The global data as global set-up leaves it: locked, holding a 250 x 70 RGB image.
        global_ = host_.handles().allocate(sizeof(GlobalData));
        // This lock stays held for the whole test; it is the one lock expectBalanced() expects on
        // the block.
        auto* data = static_cast<GlobalData*>(host_.handles().lock(global_));
        image_ = std::make_unique<DrawbotCachedImage>();
        image_->width = kImageWidth;
        image_->height = kImageHeight;
        image_->channels = 3;
        image_->layout = kDRAWBOT_PixelLayout_24RGB;
        // Rows are packed without padding: 250 * 3 = 750 bytes each, 52500 in all. The 750 comes
        // back as the row size in the NewImageFromBuffer check.
        image_->pixels = host_.handles().allocate(static_cast<std::uint64_t>(kImageWidth * kImageHeight * 3));
        auto* pixels = static_cast<std::uint8_t*>(host_.handles().lock(image_->pixels));
        // A gradient that differs in both directions, so a shifted or flipped image would show.
        // The pixel at x 100, y 20 starts at byte (20 * 250 + 100) * 3 = 15300 and holds 100, 60,
        // 155. The largest green is 69 * 3 = 207, so no channel wraps.
        for (int y = 0; y < kImageHeight; ++y) {
            for (int x = 0; x < kImageWidth; ++x) {
                std::uint8_t* p = pixels + (y * kImageWidth + x) * 3;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y * 3);
                p[2] = static_cast<std::uint8_t>(255 - x);
            }
        }
        // Unlocked again, so that a lock left on the pixels after a draw can only come from the
        // plug-in.
        host_.handles().unlock(image_->pixels);
        // A borrowed pointer: image_ keeps ownership and has to outlive each draw.
        data->aboutImage = image_.get();
        data->aegpPluginId = 0;
        host_.inData().global_data = global_;
    }

    void TearDown() override {
        qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
        engine.initialized = false;
        engine.clearRenderWarning();
    }

    // Call before draw(); while initialized is false the panel prints "Not initialized" in place
    // of the adapter name.
    static void pretendStarted(const std::string& adapter = "Test Adapter [Vulkan]") {
        qv::gpu::Engine& engine = qv::gpu::Engine::GetInstance();
        engine.initialized = true;  // read only by the panel here; no GPU object is made
        engine.adapterName = adapter;
    }

    // Goes straight to the handler and not through EffectMain, so an exception would reach the
    // test instead of turning into an error code.
    PF_Err draw(aehost::PanelEvent& event) {
        event.extra.evt_out_flags = 0x80;  // a value the plug-in must not touch unless it handled the event
        return HandleEvent(&host_.inData(), &host_.outData(), nullptr, nullptr, &event.extra);
    }

    // In drawing order: the GPU label and its value, then, if there is a warning, the Render label
    // and its text.
    std::vector<DrawbotCall> strings() const { return drawbot_.callsNamed("DrawString"); }

    // Every object released, every suite given back, the global data still locked once and the
    // image's pixels unlocked.
    void expectBalanced() const {
        EXPECT_EQ(drawbot_.createdTotal(), drawbot_.releasedTotal());
        EXPECT_EQ(drawbot_.liveObjects(), 0);
        EXPECT_EQ(drawbot_.badReleases(), 0);
        for (const std::string& suite : {std::string(kDRAWBOT_DrawSuite), std::string(kDRAWBOT_SupplierSuite),
                                         std::string(kDRAWBOT_PathSuite), std::string(kPFEffectCustomUISuite),
                                         std::string(kPFHandleSuite)}) {
            // Both versions are looked up, so the check does not depend on which of the two was
            // acquired.
            for (int version = 1; version <= 2; ++version) {
                EXPECT_EQ(const_cast<aehost::Host&>(host_).suites().held(suite, version), 0) << suite;
            }
        }
        EXPECT_EQ(const_cast<aehost::Host&>(host_).suites().held(kDRAWBOT_SurfaceSuite, 2), 0);
        EXPECT_EQ(const_cast<aehost::Host&>(host_).handles().info(global_).locks, 1);
        EXPECT_EQ(const_cast<aehost::Host&>(host_).handles().info(image_->pixels).locks, 0);
    }

    aehost::Host host_{aehost::App::AfterEffects};
    // The canvas is larger than the control, which ends at 260, 130. That leaves 20 pixels on the
    // right and 30 below, where stray drawing would show up against the golden image.
    DrawbotHost drawbot_{280, 160, {0.16f, 0.16f, 0.16f, 1.0f}};
    PF_Handle global_ = nullptr;
    std::unique_ptr<DrawbotCachedImage> image_;
};

TEST_F(AboutPanel, draws_the_box_the_image_and_the_gpu_line_at_their_places) {
    pretendStarted();
    aehost::PanelEvent event(kArea);
    ASSERT_EQ(draw(event), PF_Err_NONE);
    EXPECT_EQ(event.extra.evt_out_flags, PF_EO_HANDLED_EVENT);

    const auto fills = drawbot_.callsNamed("FillPath");
    ASSERT_EQ(fills.size(), 1U);
    EXPECT_EQ(fills[0].numbers, (std::vector<float>{10, 20, 250, 110, 1}));
    EXPECT_TRUE(sameColour(fills[0].colour, 0.11f, 0.11f, 0.11f, 1.0f));

    const auto images = drawbot_.callsNamed("NewImageFromBuffer");
    ASSERT_EQ(images.size(), 1U);
    EXPECT_EQ(images[0].numbers, (std::vector<float>{250, 70, 750, kDRAWBOT_PixelLayout_24RGB}));
    const auto drawn = drawbot_.callsNamed("DrawImage");
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_EQ(drawn[0].numbers, (std::vector<float>{10, 20, 1.0f, 250, 70}));

    const auto texts = strings();
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[0].text, "GPU:");
    // The label starts 5 right of and 84 below the control's corner at 10, 20.
    EXPECT_EQ(texts[0].numbers, (std::vector<float>{15, 104, 11, kDRAWBOT_TextAlignment_Left,
                                                    kDRAWBOT_TextTruncation_None, 0}));
    EXPECT_TRUE(sameColour(texts[0].colour, 1.0f, 1.0f, 1.0f, 0.9f));
    EXPECT_EQ(texts[1].text, "Test Adapter [Vulkan]");
    EXPECT_EQ(texts[1].numbers[0], 42.0f);
    EXPECT_EQ(texts[1].numbers[1], 104.0f);
    EXPECT_TRUE(sameColour(texts[1].colour, 0.17f, 0.70f, 0.46f, 1.0f));

    // One brush, one path, the image and four fonts (each with its brush), all given back.
    EXPECT_EQ(drawbot_.created(aehost::DrawbotKind::Font), 4);
    EXPECT_EQ(drawbot_.created(aehost::DrawbotKind::Brush), 5);
    EXPECT_EQ(drawbot_.created(aehost::DrawbotKind::Path), 1);
    EXPECT_EQ(drawbot_.created(aehost::DrawbotKind::Image), 1);
    expectBalanced();
}

// An engine that has not started is no error for the panel: the draw still succeeds and only the
// text and its colour change.
TEST_F(AboutPanel, an_engine_that_never_started_shows_not_initialized_in_red) {
    aehost::PanelEvent event(kArea);
    ASSERT_EQ(draw(event), PF_Err_NONE);
    const auto texts = strings();
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[1].text, "Not initialized");
    EXPECT_TRUE(sameColour(texts[1].colour, 1.0f, 0.15f, 0.05f, 0.9f));
    expectBalanced();
}

TEST_F(AboutPanel, a_render_warning_gets_its_own_line_cut_after_160_characters) {
    pretendStarted();
    struct Case {
        std::string warning;
        std::string shown;
    };
    const std::string w160(160, 'w');
    const std::string w161 = std::string(157, 'x') + "yzz!";
    // 160 characters fit and stay whole. At 161 the first 157 are kept and three dots added, which
    // makes 160 again. An empty warning counts as none.
    const Case cases[] = {{w160, w160}, {w161, std::string(157, 'x') + "..."}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning.size());
        // Drops the calls of the previous case; otherwise the string counts would add up over the
        // loop.
        drawbot_.clearRecord();
        qv::gpu::Engine::GetInstance().setRenderWarning(c.warning);
        aehost::PanelEvent event(kArea);
        ASSERT_EQ(draw(event), PF_Err_NONE);
        const auto texts = strings();
        if (c.shown.empty()) {
            EXPECT_EQ(texts.size(), 2U) << "no Render line for an empty warning";
            continue;
        }
        ASSERT_EQ(texts.size(), 4U);
        EXPECT_EQ(texts[2].text, "Render:");
        EXPECT_EQ(texts[2].numbers[0], 15.0f);
        EXPECT_EQ(texts[2].numbers[1], 120.0f);
        EXPECT_TRUE(sameColour(texts[2].colour, 1.0f, 1.0f, 1.0f, 0.9f));
        EXPECT_EQ(texts[3].text, c.shown);
        EXPECT_EQ(texts[3].numbers[0], 56.0f);
        // 16 below the GPU line at 104.
        EXPECT_EQ(texts[3].numbers[1], 120.0f);
        EXPECT_TRUE(sameColour(texts[3].colour, 1.0f, 0.65f, 0.15f, 1.0f));
        expectBalanced();
    }
}

// The warning has 156 + 2 + 10 = 168 bytes, so it must be cut. Keeping 157 bytes would split the
// two-byte character, so it goes entirely and the result is 156 + 3 = 159 bytes.
TEST_F(AboutPanel, a_long_warning_is_never_cut_inside_a_character) {
    const std::string warning =
        std::string(156, 'a') + "\xC3\xA9" + std::string(10, 'b');  // é at bytes 156-157
    EXPECT_EQ(ui::panelWarningText(warning), std::string(156, 'a') + "...");
}

TEST_F(AboutPanel, other_events_areas_and_windows_are_left_alone) {
    struct Case {
        const char* what;
        PF_EventType type;
        PF_EffectArea area;
        PF_WindowType window;
    };
    // Each case differs from the drawn combination (draw event, control area, effect window) in
    // exactly one field, so each of the three conditions is tested on its own.
    const Case cases[] = {
        {"the parameter title", PF_Event_DRAW, PF_EA_PARAM_TITLE, PF_Window_EFFECT},
        {"a click", PF_Event_DO_CLICK, PF_EA_CONTROL, PF_Window_EFFECT},
        {"the composition window", PF_Event_DRAW, PF_EA_CONTROL, PF_Window_COMP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        aehost::PanelEvent event(kArea, c.type, c.area, c.window);
        EXPECT_EQ(draw(event), PF_Err_NONE);
        EXPECT_EQ(event.extra.evt_out_flags, 0x80);
    }
    EXPECT_TRUE(drawbot_.calls().empty());
    // The event has to be turned down before any suite is asked for, not just before drawing.
    EXPECT_TRUE(host_.suites().requests().empty());
}

TEST_F(AboutPanel, a_missing_extra_is_refused) {
    EXPECT_EQ(HandleEvent(&host_.inData(), &host_.outData(), nullptr, nullptr, nullptr),
              PF_Err_INVALID_INDEX);
    EXPECT_EQ(aetest::levelOf("Something wrong. Extra is NULL"), "err");
}

TEST_F(AboutPanel, a_failing_image_skips_the_image_and_every_text_and_still_releases_everything) {
    pretendStarted();
    drawbot_.failCall("NewImageFromBuffer", kSPBadParameterError);
    aehost::PanelEvent event(kArea);
    // The suite's own error code comes back unchanged, and the event is not marked as handled.
    EXPECT_EQ(draw(event), kSPBadParameterError);
    EXPECT_EQ(event.extra.evt_out_flags, 0x80);
    EXPECT_TRUE(drawbot_.callsNamed("DrawImage").empty());
    EXPECT_TRUE(strings().empty());
    expectBalanced();
    // Logged where it failed and again by the event handler.
    const std::string log = aetest::logText();
    EXPECT_NE(log.find("Error: kSPBadParameterError ('Parm')"), std::string::npos);
}

TEST_F(AboutPanel, a_cancelled_drawing_call_is_returned_but_never_logged) {
    pretendStarted();
    // The calls sit at different depths of the drawing, so the cancel has to travel out past
    // different sets of acquired objects.
    for (const char* call : {"NewImageFromBuffer", "GetSupplier", "DrawString", "PF_GetDrawingReference"}) {
        SCOPED_TRACE(call);
        drawbot_.clearRecord();
        drawbot_.failCall(call, PF_Interrupt_CANCEL, 0);
        aehost::PanelEvent event(kArea);
        EXPECT_EQ(draw(event), PF_Interrupt_CANCEL);
        EXPECT_EQ(event.extra.evt_out_flags, 0x80);
        // The "GPU:" label may be recorded even though its call is cancelled; the adapter name
        // must not follow it.
        EXPECT_LE(strings().size(), 1U);  // a cancelled first text stops the rest
        expectBalanced();
        // Sets the error back to 0, so that the next pass fails at its own call alone.
        drawbot_.failCall(call, 0, 0);
    }
    EXPECT_EQ(aetest::logText().find("Error: "), std::string::npos);
}

TEST_F(AboutPanel, without_a_drawing_reference_nothing_is_drawn) {
    drawbot_.failCall("PF_GetDrawingReference", kSPSuiteNotFoundError);
    aehost::PanelEvent event(kArea);
    EXPECT_EQ(draw(event), kSPSuiteNotFoundError);
    EXPECT_EQ(event.extra.evt_out_flags, 0x80);
    // The reference is needed before any Drawbot object is made, so there is nothing to release
    // either.
    EXPECT_EQ(drawbot_.createdTotal(), 0);
    EXPECT_EQ(aetest::levelOf("Cannot acquire Drawing Reference"), "err");
    expectBalanced();
}

TEST_F(AboutPanel, a_warning_that_is_not_utf8_is_handled_at_the_entry_point) {
    pretendStarted();
    // The byte FF cannot occur in UTF-8, so the text conversion throws in the middle of drawing.
    // The exception leaves HandleEvent and is caught in EffectMain; the 15 in the log line is
    // PF_Cmd_EVENT. The balance check then shows that objects, suites and locks are given back
    // during unwinding too.
    qv::gpu::Engine::GetInstance().setRenderWarning("bad \xFF byte");
    aehost::PanelEvent event(kArea);
    event.extra.evt_out_flags = 0x80;
    EXPECT_EQ(EffectMain(PF_Cmd_EVENT, &host_.inData(), &host_.outData(), nullptr, nullptr, &event.extra),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(event.extra.evt_out_flags, 0x80);
    EXPECT_NE(aetest::logText().find("Exception at 15: stringToUTF16Char: text is not valid UTF-8"),
              std::string::npos);
    expectBalanced();
}

TEST_F(AboutPanel, the_text_conversion_gives_utf16_with_a_terminating_zero) {
    // The function returns an array made with new[] that the caller owns.
    const std::unique_ptr<DRAWBOT_UTF16Char[]> units(ui::stringToUTF16Char("G\xC3\xA9\xF0\x9F\x98\x80!"));
    // C3 A9 becomes the single unit E9. The four-byte character is U+1F600, beyond 16 bits, so it
    // becomes a surrogate pair: F600 remains after subtracting 10000, giving D800 + 3D and DC00 +
    // 200. Five units and the zero make six.
    const DRAWBOT_UTF16Char expected[] = {'G', 0xE9, 0xD83D, 0xDE00, '!', 0};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(units[i], expected[i]) << i;
    }
    // In order: a sequence cut short, an overlong form of '/', an encoded surrogate (U+D800), a
    // value above U+10FFFF, and a continuation byte with no lead byte.
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        EXPECT_THROW(delete[] ui::stringToUTF16Char(bad), std::range_error) << bad;
    }
    const std::unique_ptr<DRAWBOT_UTF16Char[]> empty(ui::stringToUTF16Char(""));
    EXPECT_EQ(empty[0], 0);
}

// The panel's picture: compared with the golden image within a small tolerance, since fonts
// rasterise slightly differently across versions. FRINGELUX_UPDATE_GOLDEN=1 rewrites the file.
TEST_F(AboutPanel, looks_like_its_golden_image) {
    pretendStarted("SwiftShader Device (Subzero) [Vulkan]");
    qv::gpu::Engine::GetInstance().setRenderWarning(
        "Unsupported frame size for current WebGPU device: 8193x100");
    aehost::PanelEvent event(kArea);
    ASSERT_EQ(draw(event), PF_Err_NONE);

    const std::filesystem::path golden = FRINGELUX_AE_GOLDEN_DIR "/about_panel.png";
    // With the variable set, the file is written first and then read back below, so the comparison
    // runs against the picture just drawn.
    if (std::getenv("FRINGELUX_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(drawbot_.savePng(golden.string()));
    }
    int w = 0, h = 0, n = 0;
    // The 4 makes stb_image deliver RGBA whatever the file holds, to match the canvas; n receives
    // the file's own channel count.
    std::unique_ptr<unsigned char, void (*)(void*)> expected(stbi_load(golden.c_str(), &w, &h, &n, 4),
                                                             stbi_image_free);
    ASSERT_NE(expected, nullptr) << golden;
    // The sizes must agree before the loop, which indexes the expected pixels by the length of the
    // actual ones.
    ASSERT_EQ(w, drawbot_.canvas().width());
    ASSERT_EQ(h, drawbot_.canvas().height());
    const std::vector<std::uint8_t>& actual = drawbot_.canvas().rgba();
    double total = 0;
    std::size_t far = 0;
    // Works on single channel values: 280 * 160 * 4 = 179200 of them. The mean difference must
    // stay below 1.5, and fewer than 1792 values may be off by more than 48, so neither a faint
    // overall shift nor a small but strong change slips through.
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const int d = std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected.get()[i]));
        total += d;
        far += d > 48 ? 1 : 0;
    }
    EXPECT_LT(total / static_cast<double>(actual.size()), 1.5);
    EXPECT_LT(static_cast<double>(far) / static_cast<double>(actual.size()), 0.01);
}

}  // namespace
