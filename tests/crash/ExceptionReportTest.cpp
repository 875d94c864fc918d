// The Windows exception report text: header lines, the pointer form, the three frame forms
// and the 80-byte rule, with a symbol look-up of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CrashHandler.h"
#include "ExceptionReport.h"

namespace {

namespace ch = PostHog::CrashHandler;
using ch::Internal::FrameSymbol;

// Symbols by address; an address without an entry is unknown.
struct FakeSymbols {
    struct Entry {
        std::string name;
        std::string file;  // empty: no line information
        unsigned long line = 0;
    };
    std::map<std::uintptr_t, Entry> entries;

    // Static because the formatter takes a plain function pointer plus a context, and the context
    // carries the FakeSymbols object. The name and file pointers handed back point into the map's
    // own strings, so the object has to stay alive and its entries unchanged until the formatter
    // returns.
    static bool lookup(std::uintptr_t address, FrameSymbol& symbol, void* context) {
        const auto& self = *static_cast<const FakeSymbols*>(context);
        const auto found = self.entries.find(address);
        if (found == self.entries.end()) {
            return false;
        }
        symbol.name = found->second.name.c_str();
        // With an empty file the symbol's file and line stay as the caller set them, which is how
        // the name-only frame form is reached.
        if (!found->second.file.empty()) {
            symbol.file = found->second.file.c_str();
            symbol.line = found->second.line;
        }
        return true;
    }
};

// Sets the crash statics the header lines show and restores them afterwards.
class ExceptionReportText : public ::testing::Test {
protected:
    void SetUp() override {
        // A value wider than 32 bits shows up any truncation: cut to 32 bits it would print as
        // 0xa1230000 and fail the LOAD_ADDR line.
        ch::Internal::g_loadAddress = 0x7ff6a1230000;  // above 4 GiB
        ch::Internal::g_moduleSize = 0x5a000;
        std::snprintf(ch::Internal::g_execPath, sizeof ch::Internal::g_execPath, "%s",
                      "C:\\Program Files\\Host\\host.exe");
    }
    void TearDown() override {
        // These are process-wide variables, so values left here would reach whichever test runs
        // next.
        ch::Internal::g_loadAddress = 0;
        ch::Internal::g_moduleSize = 0;
        ch::Internal::g_execPath[0] = '\0';
    }

    // Formats into a buffer that has 16 guard bytes of '#' behind the size the formatter is told.
    // The length must stay below that size, since the terminating zero needs a byte too, and the
    // guard bytes must come back unchanged. A null symbols pointer also passes a null look-up.
    std::string format(std::size_t size, const std::vector<std::uintptr_t>& frames, FakeSymbols* symbols) {
        std::vector<char> buffer(size + 16, '#');
        const std::size_t len = ch::Internal::formatExceptionReport(
            buffer.data(), size, 0xC0000005, 0x7ff6a1234567, 1700000000, frames.data(),
            static_cast<int>(frames.size()), symbols != nullptr ? &FakeSymbols::lookup : nullptr, symbols);
        EXPECT_LT(len, size);
        EXPECT_EQ(buffer[len], '\0');
        for (std::size_t i = size; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
        }
        return std::string(buffer.data(), len);
    }

    static constexpr const char* kHeader =
        "SIGNAL: EXCEPTION\n"
        "CODE: 0xC0000005\n"
        "FAULT_ADDR: 0x00007FF6A1234567\n"
        "TIME: 1700000000\n"
        "LOAD_ADDR: 0x7ff6a1230000\n"
        "MODULE_SIZE: 0x5a000\n"
        "EXEC_PATH: C:\\Program Files\\Host\\host.exe\n"
        "STACKTRACE:\n"
        "  Exception at: 0x00007FF6A1234567\n";
};

TEST_F(ExceptionReportText, header_uses_upper_case_fixed_width_code_and_pointer_forms) {
    EXPECT_EQ(format(ch::Internal::kCrashBufferSize, {}, nullptr), kHeader);
}

TEST_F(ExceptionReportText, small_codes_and_addresses_keep_their_leading_zeros) {
    char buffer[512];
    // Called directly because format() fixes the code, address and time. A count of 0 goes with
    // the null frame pointer, and 0x10 must still be padded to 16 digits.
    const std::size_t len = ch::Internal::formatExceptionReport(buffer, sizeof buffer, 0x80000003, 0x10, 0,
                                                                nullptr, 0, nullptr, nullptr);
    const std::string text(buffer, len);
    EXPECT_NE(text.find("\nCODE: 0x80000003\nFAULT_ADDR: 0x0000000000000010\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Exception at: 0x0000000000000010\n"), std::string::npos) << text;
}

TEST_F(ExceptionReportText, frames_take_the_form_of_what_is_known_about_them) {
    FakeSymbols symbols;
    // Of the path only the part after the last backslash is expected in the frame line, here
    // Render.cpp.
    symbols.entries[0x7ff6a1231000] = {"fringelux::render", "C:\\src\\effect\\Render.cpp", 42};
    symbols.entries[0x7ff6a1232000] = {"PostHog::flush", "Sender.cpp", 7};  // no backslash
    symbols.entries[0x7ffb00001000] = {"KiUserExceptionDispatcher", "", 0};
    // The last address, 0x1, has no entry, so the look-up returns false and the line holds the
    // address alone.
    const std::string text = format(ch::Internal::kCrashBufferSize,
                                    {0x7ff6a1231000, 0x7ff6a1232000, 0x7ffb00001000, 0x1}, &symbols);
    EXPECT_EQ(text, std::string(kHeader) +
                        "  fringelux::render (Render.cpp:42) [0x00007FF6A1231000]\n"
                        "  PostHog::flush (Sender.cpp:7) [0x00007FF6A1232000]\n"
                        "  KiUserExceptionDispatcher [0x00007FFB00001000]\n"
                        "  0x0000000000000001\n");
}

TEST_F(ExceptionReportText, all_64_address_only_frames_fit) {
    const std::vector<std::uintptr_t> frames(ch::Internal::kExceptionMaxFrames, 0xffffffffffffffff);
    const std::string text = format(ch::Internal::kCrashBufferSize, frames, nullptr);
    const std::string frameLine = "  0xFFFFFFFFFFFFFFFF\n";
    // Two spaces, 18 characters of pointer and a line feed make 21 bytes, so 64 frames add 1344
    // bytes. The exact total shows that the free-space rule dropped none of them.
    ASSERT_EQ(frameLine.size(), 21U);
    EXPECT_EQ(text.size(), std::string(kHeader).size() + 64 * frameLine.size());
}

TEST_F(ExceptionReportText, a_frame_begins_only_with_more_than_80_bytes_free) {
    const std::size_t header = std::string(kHeader).size();
    // 81 free bytes before the first frame: it begins; after it 60 are free: no second one.
    const std::string one = format(header + 81, {0x1, 0x2}, nullptr);
    EXPECT_EQ(one, std::string(kHeader) + "  0x0000000000000001\n");
    // Exactly 80 free: no frame at all.
    EXPECT_EQ(format(header + 80, {0x1}, nullptr), kHeader);
}

TEST_F(ExceptionReportText, long_names_end_the_list_and_the_text_is_cut_at_the_buffer) {
    FakeSymbols symbols;
    const std::string longName(300, 'n');
    const std::string longFile = "C:\\src\\" + std::string(200, 'f') + ".cpp";
    std::vector<std::uintptr_t> frames;
    // Each full line takes 533 bytes, so 64 of them would need 34112. The expectations below hold
    // only while the crash buffer is smaller than that.
    for (std::uintptr_t i = 1; i <= 64; ++i) {
        symbols.entries[i] = {longName, longFile, 1};
        frames.push_back(i);
    }
    const std::string text = format(ch::Internal::kCrashBufferSize, frames, &symbols);
    // The last byte of the buffer goes to the terminating zero, so a cut text has the buffer size
    // less one, and it ends inside a line instead of with a line feed.
    EXPECT_EQ(text.size(), ch::Internal::kCrashBufferSize - 1);  // the last frame was cut
    EXPECT_NE(text.back(), '\n');
    // Every frame but the cut one is whole.
    const std::string whole =
        "  " + longName + " (" + std::string(200, 'f') + ".cpp:1) [0x0000000000000001]\n";
    EXPECT_EQ(text.substr(std::string(kHeader).size(), whole.size()), whole);
}

}  // namespace
