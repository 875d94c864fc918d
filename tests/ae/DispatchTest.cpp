// EffectMain's command table, and the About text in each host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AeTestSupport.h"

namespace {

// Sends commands to the module's entry point and checks the return code and what is written to
// out_data. Most tests fill out_data with a pattern or copy it first, so that an unexpected write
// shows in a byte comparison. The About tests differ in whether global set-up ran, since that is
// what starts the engine whose name the message ends with. This text is the fixed part in front of
// that name; its line breaks are part of the expected bytes.
constexpr const char* kAboutStart =
    "Fringelux, v1.3.6\rFringelux is a chromatic aberration effect plugin using WebGPU\r\n\r\nGPU: ";

class Dispatch : public aetest::ModuleFixture {
protected:
    // out_data filled with a pattern, so that any write shows.
    void fillOutData() { std::memset(&host().outData(), 0x5A, sizeof(PF_OutData)); }
};

TEST_F(Dispatch, commands_without_an_action_and_numbers_from_25_return_0_and_leave_out_data_alone) {
    start(aehost::App::AfterEffects);
    const struct {
        PF_Cmd cmd;
        bool acts;  // handled by the effect (tested where its action is)
    } table[] = {
        {0, true},   {1, true},   {2, false},  {3, true},   {4, true},   {5, false},  {6, false},  {7, false},
        {8, false},  {9, true},   {10, false}, {11, true},  {12, false}, {13, true},  {14, true},  {15, true},
        {16, false}, {17, false}, {18, false}, {19, false}, {20, false}, {21, false}, {22, false}, {23, true},
        {24, true},  {25, false}, {26, false}, {27, false}, {28, false}, {29, false}, {30, false},
    };
    for (const auto& row : table) {
        // These commands may write to out_data or need set-up first, so they would not pass the
        // comparison below.
        if (row.acts) {
            continue;
        }
        fillOutData();
        // Compares the whole structure and not single fields, so even a zero written over the
        // pattern is found.
        PF_OutData before;
        std::memcpy(&before, &host().outData(), sizeof(before));
        EXPECT_EQ(host().command(row.cmd), PF_Err_NONE) << row.cmd;
        EXPECT_EQ(std::memcmp(&before, &host().outData(), sizeof(before)), 0) << row.cmd;
    }
    EXPECT_TRUE(host().report().empty());
}

TEST_F(Dispatch, about_before_the_engine_started_says_not_initialized_and_do_dialog_says_the_same) {
    start(aehost::App::AfterEffects);
    fillOutData();
    // No global set-up has run, so About must cope without global data and without a started
    // engine.
    ASSERT_EQ(host().command(PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_EQ(std::string(host().outData().return_msg), std::string(kAboutStart) + "Not initialized");
    PF_OutData about;
    std::memcpy(&about, &host().outData(), sizeof(about));

    // The same pattern again, so that the two results can be compared byte for byte, including
    // what lies behind the end of the message.
    fillOutData();
    ASSERT_EQ(host().command(PF_Cmd_DO_DIALOG), PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&about, &host().outData(), sizeof(about)), 0);
    EXPECT_TRUE(host().report().empty());  // the ANSI suite was released again
}

TEST_F(Dispatch, about_names_the_started_engine) {
    start(aehost::App::AfterEffects);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host().command(PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_EQ(std::string(host().outData().return_msg),
              std::string(kAboutStart) + "SwiftShader Device (Subzero) [Vulkan]");
    std::string about = host().outData().return_msg;
    // Cleared so that the text has to come from PF_Cmd_DO_DIALOG; the message left by About would
    // otherwise pass.
    std::memset(host().outData().return_msg, 0, sizeof(host().outData().return_msg));
    ASSERT_EQ(host().command(PF_Cmd_DO_DIALOG), PF_Err_NONE);
    EXPECT_EQ(std::string(host().outData().return_msg), about);
    host().command(PF_Cmd_GLOBAL_SETDOWN);
}

TEST_F(Dispatch, about_in_premiere_leaves_the_message_untouched) {
    start(aehost::App::Premiere);
    // Both commands succeed in Premiere, yet not one byte of out_data may change.
    for (const PF_Cmd cmd : {PF_Cmd_ABOUT, PF_Cmd_DO_DIALOG}) {
        fillOutData();
        PF_OutData before;
        std::memcpy(&before, &host().outData(), sizeof(before));
        EXPECT_EQ(host().command(cmd), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&before, &host().outData(), sizeof(before)), 0) << cmd;
    }
}

TEST_F(Dispatch, parameter_interface_update_locks_and_unlocks_the_global_data) {
    start(aehost::App::AfterEffects);
    ASSERT_EQ(host().command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    const PF_Handle global = host().inData().global_data;
    // Set-up may leave the block locked, so the count is compared with its value before the
    // command and not with zero.
    const int locks = host().handles().info(global).locks;
    EXPECT_EQ(host().command(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    EXPECT_EQ(host().handles().info(global).locks, locks);
    host().command(PF_Cmd_GLOBAL_SETDOWN);
    EXPECT_TRUE(host().report().empty());
}

}  // namespace
