// Each way global set-up can fail, with its log lines, its result and what it leaves behind, and
// the three clauses of EffectMain's exception handler, each reached from a real command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AeTestSupport.h"
#include "TestAnalyticsDestination.h"
#include "VulkanDriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives the real module through global set-up in the test host with one thing broken at a time,
// then checks the returned error, the log, the out data and the analytics events. A fault has to
// be armed before the command it should hit. Set-down is sent even after a failed set-up, because
// it flushes the events that are then counted and shows that the module copes with having no
// global data. An empty host report at the end means that nothing the host lent is still held.
class SetupFailure : public aetest::ModuleFixture {
protected:
    bool logHas(const std::string& text) const { return aetest::logText().find(text) != std::string::npos; }
    // Reads the answer from the log, so this text must stay equal to the line the module writes.
    // The callers here all expect false and would not notice a change of wording.
    bool engineStarted() const { return logHas("Initializing WebGPU"); }
    // Set-down shuts analytics down, so everything queued has reached the server afterwards.
    void setdown() { host().command(PF_Cmd_GLOBAL_SETDOWN); }
};

TEST_F(SetupFailure, without_memory_for_the_global_data_handle) {
    start(aehost::App::AfterEffects);
    // Counts handle allocations: 1 is the global data, the first one set-up makes. The About
    // image's pixel handle is 2, used further down.
    host().handles().failAllocation(1);
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(aetest::levelOf("Global Data Handle memory allocation failed"), "err");
    // A failed set-up must leave no handle here, since the host passes this value back with later
    // commands.
    EXPECT_EQ(host().outData().global_data, nullptr);
    EXPECT_FALSE(engineStarted());
    setdown();
    EXPECT_TRUE(events("plugin_started").empty());
    EXPECT_TRUE(host().report().empty());
}

TEST_F(SetupFailure, when_the_global_data_handle_cannot_be_locked) {
    start(aehost::App::AfterEffects);
    // The allocation succeeds this time and only the lock fails, so there is a real handle to
    // dispose of. The log line differs from the previous test's by the missing word "Handle",
    // which tells the two failures apart.
    host().handles().failLock(1);
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(aetest::levelOf("Global Data memory allocation failed"), "err");
    EXPECT_EQ(host().outData().global_data, nullptr);
    EXPECT_FALSE(engineStarted());
    setdown();
    EXPECT_TRUE(events("plugin_started").empty());
    EXPECT_TRUE(host().report().empty());  // the handle that was never handed over is disposed
}

// A missing file (true) or one that is not a picture (false).
class AboutImageFailure : public SetupFailure, public ::testing::WithParamInterface<bool> {};

TEST_P(AboutImageFailure, reports_the_image_and_starts_nothing_more) {
    testsupport::TempDir folder;
    // Works on a copy because the picture is about to be deleted or overwritten, and the other
    // tests share the original bundle.
    const fs::path bundle = aetest::copyBundle(folder.path());
    const fs::path image = bundle / "Contents" / "Resources" / "about_image.png";
    if (GetParam()) {
        fs::remove(image);
    } else {
        // The text begins with the eight-byte PNG signature, so the file passes for a PNG at first
        // sight and fails only when the decoder reads on.
        testsupport::writeFile(image, "\x89PNG\r\n\x1a\nnot really a picture");
    }
    start(aehost::App::AfterEffects, bundle);
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_BAD_CALLBACK_PARAM);
    // The path is logged at info level, while the error code and the summary after it are logged
    // as errors.
    EXPECT_EQ(aetest::levelOf("Cannot load 'about' image at: " + image.string()), "info");
    EXPECT_EQ(aetest::levelOf("Error: PF_Err_BAD_CALLBACK_PARAM (516)"), "err");
    EXPECT_EQ(aetest::levelOf("Error loading about image"), "err");
    EXPECT_STREQ(host().outData().return_msg, "Cannot Load Image");
    // Tests the single bit, as other flags may be set in the same word.
    EXPECT_NE(host().outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_EQ(host().outData().global_data, nullptr);
    // No registration was recorded, so set-up stopped at the image before it got that far.
    EXPECT_TRUE(host().records().aegpRegistrations.empty());
    EXPECT_FALSE(engineStarted());
    setdown();
    EXPECT_TRUE(events("plugin_started").empty());
    EXPECT_EQ(events("plugin_finished").size(), 1U);  // analytics was running
    EXPECT_TRUE(host().report().empty());
}

// Bool() runs the test with false and then true; the lambda names the runs Corrupt and Missing in
// place of bare indices.
INSTANTIATE_TEST_SUITE_P(MissingOrCorrupt, AboutImageFailure, ::testing::Bool(),
                         [](const auto& param) { return std::string(param.param ? "Missing" : "Corrupt"); });

// The host cannot give the About image's pixel handle: its second allocation fails (false) or its
// second lock (true). Set-up reports out of memory as an image failure and gives everything back.
class AboutImageMemory : public SetupFailure, public ::testing::WithParamInterface<bool> {};

TEST_P(AboutImageMemory, fails_setup_as_out_of_memory_and_gives_everything_back) {
    start(aehost::App::AfterEffects);
    // The first lock and the first allocation belong to the global data and must succeed, or
    // set-up would fail earlier with the errors of the first two tests.
    if (GetParam()) {
        host().handles().failLock(2);
    } else {
        host().handles().failAllocation(2);
    }
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(aetest::levelOf("Error: PF_Err_OUT_OF_MEMORY (4)"), "err");
    EXPECT_EQ(aetest::levelOf("Error loading about image"), "err");
    EXPECT_STREQ(host().outData().return_msg, "Cannot Load Image");
    EXPECT_NE(host().outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_EQ(host().outData().global_data, nullptr);
    EXPECT_FALSE(engineStarted());
    // Checked before set-down on purpose: the failing set-up itself has to give the handles back,
    // not a later command.
    EXPECT_TRUE(host().report().empty());  // the global data and any pixel handle disposed
    setdown();
    EXPECT_TRUE(events("plugin_started").empty());
}

INSTANTIATE_TEST_SUITE_P(AllocationOrLock, AboutImageMemory, ::testing::Bool(),
                         [](const auto& param) { return std::string(param.param ? "Lock" : "Allocation"); });

TEST_F(SetupFailure, when_aegp_registration_fails) {
    start(aehost::App::AfterEffects);
    host().setAegpRegistrationResult(A_Err_GENERIC);
    // The host's own error comes back unchanged, 1 in and 1 out, unlike the handle failures above,
    // which are turned into PF_Err_INTERNAL_STRUCT_DAMAGED.
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), A_Err_GENERIC);
    EXPECT_EQ(aetest::levelOf("Error: A_Err_GENERIC (1)"), "err");
    EXPECT_EQ(host().outData().global_data, nullptr);
    EXPECT_FALSE(engineStarted());
    setdown();
    EXPECT_TRUE(events("plugin_started").empty());
    EXPECT_TRUE(host().report().empty());
}

TEST_F(SetupFailure, without_the_handle_suite_through_the_exception_handler) {
    start(aehost::App::AfterEffects);
    host().suites().withhold("PF Handle Suite");
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_BAD_CALLBACK_PARAM);
    // The 1 is the command number of PF_Cmd_GLOBAL_SETUP and 516 is PF_Err_BAD_CALLBACK_PARAM,
    // thrown as a plain int and returned as the result. The same command number appears below as
    // the component cmd_1.
    EXPECT_EQ(aetest::levelOf("Exception code at 1 is 516"), "err");
    setdown();
    const auto errors = events("$exception");
    // ASSERT stops the test here if the count is wrong, because the next lines index the first
    // event.
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0]["properties"]["component"], "cmd_1");
    EXPECT_EQ(errors[0]["properties"]["$exception_list"][0]["type"], "PF_Err");
    EXPECT_EQ(errors[0]["properties"]["$exception_list"][0]["value"], "Error code 516");
    EXPECT_TRUE(events("plugin_started").empty());
    EXPECT_TRUE(host().report().empty());
}

TEST_F(SetupFailure, in_premiere_without_the_pixel_format_suite) {
    start(aehost::App::Premiere);
    host().suites().withhold("PF Pixel Format Suite");
    // The result is 13 here and not 516 as for the handle suite: AEFX_SuiteScoper throws
    // A_Err_MISSING_SUITE, while AEGP_SuiteHandler throws PF_Err_BAD_CALLBACK_PARAM. Only the
    // former also fills in return_msg.
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), A_Err_MISSING_SUITE);
    EXPECT_STREQ(host().outData().return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_NE(host().outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_EQ(aetest::levelOf("Exception code at 1 is 13"), "err");
    EXPECT_FALSE(engineStarted());
    setdown();
    EXPECT_TRUE(events("plugin_started").empty());
    EXPECT_TRUE(host().report().empty());  // the global data and the image were given back
}

TEST_F(SetupFailure, without_a_gpu_driver_still_completes) {
    // A driver list naming nothing: the Vulkan loader finds no driver and Dawn offers only its
    // Null backend (the system's other drivers are never loaded either).
    testsupport::useOnlyVulkanDriver(testsupport::kNoVulkanDriver);
    start(aehost::App::AfterEffects);
    // Set-up reports an error and yet keeps its global data, in contrast to the failures above, so
    // the commands after it still have something to work with.
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(aetest::levelOf("Failed to initialize WebGPU engine: No GPU adapters found"), "err");
    EXPECT_NE(host().outData().global_data, nullptr);
    // The event is read before set-down here, so the test has to wait for the server to receive a
    // request; otherwise it could look too early.
    ASSERT_TRUE(server_.waitForRequests(1, 10s));
    const auto started = events("plugin_started");
    ASSERT_EQ(started.size(), 1U);
    EXPECT_FALSE(started[0]["properties"].contains("gpu_name"));
    // The About command still succeeds and names the GPU as not initialized.
    EXPECT_EQ(host().command(PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_NE(std::string(host().outData().return_msg).find("GPU: Not initialized"), std::string::npos);
    setdown();
    EXPECT_TRUE(host().report().empty());
}

TEST_F(SetupFailure, with_the_module_outside_a_bundle) {
    testsupport::TempDir folder;
    const fs::path source = aetest::testBundle() / "Contents" / "Linux-x86-64";
    fs::copy_file(source / "Fringelux.so", folder.path() / "Fringelux.so");
    // The wrapper library is linked in beside the module, so that loading succeeds and the missing
    // bundle is the only thing wrong.
    fs::create_symlink(source / "libwebgpu_wrapper.so", folder.path() / "libwebgpu_wrapper.so");
    // The start() helper takes a bundle, and there is none, so the host is made and the module
    // loaded by hand. Analytics are pointed at the test server before the module is loaded.
    testsupport::pointAnalyticsAt(aetest::kTestApiKey, server_.baseUrl());
    host_ = std::make_unique<aehost::Host>(aehost::App::AfterEffects);
    host().loadModule(folder.path() / "Fringelux.so");
    // A std::exception carries no error code, so the handler answers with
    // PF_Err_INTERNAL_STRUCT_DAMAGED and puts the message in the log.
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(aetest::levelOf("Exception at 1: Bundle with identifier 'com.qov.fringelux' not found!"),
              "err");
    EXPECT_EQ(host().outData().global_data, nullptr);
    setdown();
    const auto errors = events("$exception");
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0]["properties"]["$exception_list"][0]["type"], "Exception");
    EXPECT_TRUE(host().report().empty());
}

TEST_F(SetupFailure, finds_its_bundle_whatever_the_current_folder) {
    testsupport::TempDir folder;
    const fs::path bundle = aetest::copyBundle(folder.path());
    const fs::path before = fs::current_path();
    // The relative path below is resolved against the current folder, so this must come before the
    // load.
    fs::current_path(folder.path());
    testsupport::pointAnalyticsAt(aetest::kTestApiKey, server_.baseUrl());
    host_ = std::make_unique<aehost::Host>(aehost::App::AfterEffects);
    host().loadModule("./Copy.plugin/Contents/Linux-x86-64/Fringelux.so");  // opened by a relative path
    // Moves away between load and set-up. A module that kept only the relative path would now look
    // for its resources in the wrong place.
    fs::current_path(testsupport::testHome());
    EXPECT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    // The current folder belongs to the whole process, so it is put back before the remaining
    // checks; otherwise later tests would inherit it.
    fs::current_path(before);
    EXPECT_EQ(aetest::levelOf("Resources: " + (bundle / "Contents" / "Resources").string() + "/"), "info");
    setdown();
    EXPECT_TRUE(host().report().empty());
}

// One row for each kind of throw: the result and log line are checked right after the command, the
// type and value in the analytics event after set-down.
struct ClauseCase {
    aehost::ThrowKind kind;
    PF_Err result;
    const char* line;
    const char* type;
    const char* value;
};

TEST_F(SetupFailure, each_exception_clause_answers_a_throwing_callback) {
    const ClauseCase cases[] = {
        {aehost::ThrowKind::Integer, 7, "Exception code at 4 is 7", "PF_Err", "Error code 7"},
        {aehost::ThrowKind::StdException, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "Exception at 4: host callback add_param failed", "Exception", "host callback add_param failed"},
        {aehost::ThrowKind::Other, PF_Err_INTERNAL_STRUCT_DAMAGED, "Unknown exception at 4",
         "UnknownException", "Unknown"},
    };
    start(aehost::App::AfterEffects);
    // Parameter set-up follows a successful global set-up, so the test ends here if that fails.
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    for (const auto& c : cases) {
        // Armed anew in each round. The 7 is passed for all three kinds, but only the Integer row
        // expects it back; the other two throws end in 512.
        host().throwFrom("add_param", c.kind, 7);
        EXPECT_EQ(host().command(PF_Cmd_PARAMS_SETUP), c.result) << c.line;
        EXPECT_EQ(aetest::levelOf(c.line), "err");
    }
    setdown();
    const auto errors = events("$exception");
    ASSERT_EQ(errors.size(), 3U);
    // The events are matched to the rows by position, so they must arrive in the order in which
    // the commands were sent.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(errors[i]["properties"]["component"], "cmd_4");
        EXPECT_EQ(errors[i]["properties"]["$exception_list"][0]["type"], cases[i].type);
        EXPECT_EQ(errors[i]["properties"]["$exception_list"][0]["value"], cases[i].value);
    }
    EXPECT_TRUE(host().report().empty());
}

}  // namespace
