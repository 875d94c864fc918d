// The report format as the signal handler builds it, and the reader, module test,
// description and crash time over tables of cases.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "CrashHandler.h"
#include "CrashPlatform.h"
#include "TempDir.h"

namespace {

namespace ch = PostHog::CrashHandler;

// ---- the signal report text ----

TEST(SignalReportText, without_frames_ends_with_the_stacktrace_line) {
    char buffer[ch::Internal::kCrashBufferSize];
    siginfo_t info{};
    // The code is positive, as for a real fault, but si_addr is null from the zeroed structure,
    // and the expected text then has no FAULT_ADDR line at all rather than one with 0x0.
    info.si_code = 1;
    // The bounds and the path are not arguments, so they come from the state that install records.
    // The expected zeros and the empty EXEC_PATH therefore hold only in a process where no earlier
    // test has installed the handler.
    const std::size_t len =
        ch::Internal::formatSignalReport(buffer, sizeof buffer, SIGBUS, &info, -5, nullptr, 0);
    EXPECT_EQ(
        std::string(buffer, len),
        "SIGNAL: SIGBUS\nCODE: 1\nTIME: -5\nLOAD_ADDR: 0x0\nMODULE_SIZE: 0x0\nEXEC_PATH: \nSTACKTRACE:\n");
    // The returned length leaves out the closing NUL, and no NUL may stand inside the text, or
    // strlen would stop before len.
    EXPECT_EQ(std::strlen(buffer), len);
}

TEST(SignalReportText, names_signals_and_writes_hex_without_leading_zeros) {
    char buffer[ch::Internal::kCrashBufferSize];
    siginfo_t info{};
    // SIGUSR1 below is not one of the signals the formatter has a name for, so the report says
    // UNKNOWN, yet the code and the fault address are still written.
    info.si_code = 2;
    info.si_addr = reinterpret_cast<void*>(std::uintptr_t{0xdeadbeef00});
    // The two frames are the shortest and the longest hex numbers a 64-bit address can give here,
    // one digit and sixteen. Each goes on its own line after two blanks, the form the reader and
    // the module test get back as details.
    void* frames[] = {reinterpret_cast<void*>(std::uintptr_t{0x1}),
                      reinterpret_cast<void*>(std::uintptr_t{0xffffffffffffffff})};
    const std::size_t len =
        ch::Internal::formatSignalReport(buffer, sizeof buffer, SIGUSR1, &info, 1700000000, frames, 2);
    EXPECT_EQ(std::string(buffer, len),
              "SIGNAL: UNKNOWN\nCODE: 2\nFAULT_ADDR: 0xdeadbeef00\nTIME: 1700000000\nLOAD_ADDR: 0x0\n"
              "MODULE_SIZE: 0x0\nEXEC_PATH: \nSTACKTRACE:\n  0x1\n  0xffffffffffffffff\n");
}

TEST(SignalReportText, a_sent_signal_has_no_fault_line) {
    char buffer[256];
    siginfo_t info{};
    // SI_TKILL is negative on Linux, which marks a signal sent by a thread, as abort does. The
    // formatter has to look at the code before it uses si_addr, otherwise the sender's process id,
    // here 0x2a9e = 10910, would be reported as a fault address.
    info.si_code = SI_TKILL;
    info.si_addr = reinterpret_cast<void*>(std::uintptr_t{0x2a9e});  // shares storage with si_pid
    const std::size_t len =
        ch::Internal::formatSignalReport(buffer, sizeof buffer, SIGABRT, &info, 0, nullptr, 0);
    EXPECT_EQ(std::string(buffer, len).find("FAULT_ADDR"), std::string::npos);
}

TEST(SignalReportText, without_signal_information_the_code_is_zero_and_no_fault_line) {
    char buffer[256];
    const std::size_t len =
        ch::Internal::formatSignalReport(buffer, sizeof buffer, SIGSEGV, nullptr, 0, nullptr, 0);
    // The 28 characters are 16 for the SIGNAL line, 8 for the CODE line and 4 for "TIME". Finding
    // TIME right after CODE shows that no FAULT_ADDR line came between them; the rest of the
    // report is left unchecked.
    EXPECT_EQ(std::string(buffer, len).substr(0, 28), "SIGNAL: SIGSEGV\nCODE: 0\nTIME");
}

TEST(SignalReportText, never_writes_past_a_small_buffer) {
    std::vector<void*> frames(32, reinterpret_cast<void*>(std::uintptr_t{0x7fffdeadbeef}));
    // Before any install the header is 88 characters long. Sizes up to 66 therefore end inside it,
    // with 1 leaving room for the NUL only; 130 holds the header but leaves 42 bytes, too few to
    // begin a frame; 200 leaves 112 and takes some of the 32 frames.
    for (std::size_t size : {1U, 2U, 10U, 64U, 65U, 66U, 130U, 200U}) {
        // The 16 extra bytes lie behind the size given to the formatter. They keep their '#'
        // unless it writes too far, and being part of the vector they make such a write visible
        // without leaving the allocation.
        std::vector<char> buffer(size + 16, '#');
        const std::size_t len =
            ch::Internal::formatSignalReport(buffer.data(), size, SIGSEGV, nullptr, 0, frames.data(), 32);
        // The length must stay below the size, not just reach it, because the NUL checked next
        // needs a byte of its own even when the text is cut.
        EXPECT_LT(len, size);
        EXPECT_EQ(buffer[len], '\0');
        for (std::size_t i = size; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '#') << "size " << size;
        }
    }
}

TEST(SignalReportText, begins_a_frame_only_with_65_bytes_free) {
    std::vector<void*> frames(32, reinterpret_cast<void*>(std::uintptr_t{0x10}));
    char header[256];
    // The header is measured with a call without frames instead of being a fixed number, since its
    // length changes with the recorded bounds and path. Both calls must use the same signal, time
    // and information for the length to carry over.
    const std::size_t headerLen =
        ch::Internal::formatSignalReport(header, sizeof header, SIGSEGV, nullptr, 0, nullptr, 0);
    // Room for exactly one frame start: header + 65 free bytes, then no second frame.
    std::vector<char> buffer(headerLen + 65 + 5);
    // After the header 70 bytes are free, enough to begin the first frame. "  0x10\n" takes 7 of
    // them and leaves 63, which is below 65, so the second frame is not begun although its 7
    // characters would fit.
    const std::size_t len = ch::Internal::formatSignalReport(buffer.data(), headerLen + 65 + 5, SIGSEGV,
                                                             nullptr, 0, frames.data(), 32);
    EXPECT_EQ(std::string(buffer.data() + headerLen, len - headerLen), "  0x10\n");
}

// ---- the reader ----

struct ParseCase {
    const char* name;
    const char* text;
    // Holds the whole report, so a field the text does not mention must come back empty and not
    // merely be ignored by the comparison.
    ch::Report expected;
};

// Takes the eight text fields in the order the comparison checks them, without the platform. All
// are strings, so two swapped arguments compile without a word; the result serves both as the
// expected value of the reader and as input for the module test and the description.
ch::Report reportOf(std::string signal, std::string code, std::string faultAddr, std::string time,
                    std::string details, std::string loadAddress, std::string moduleSize,
                    std::string execPath) {
    ch::Report r;
    r.signal = std::move(signal);
    r.code = std::move(code);
    r.faultAddr = std::move(faultAddr);
    r.time = std::move(time);
    r.details = std::move(details);
    // The platform is no line of the report. The reader fills it in itself, even for an empty
    // text, so each expected report has to carry it.
    r.platform = "Linux";
    r.loadAddress = std::move(loadAddress);
    r.moduleSize = std::move(moduleSize);
    r.execPath = std::move(execPath);
    return r;
}

// Compares field by field so that a failure names the field that differs. A field added to Report
// goes unchecked until it gets a line here.
void expectSameReport(const ch::Report& a, const ch::Report& b) {
    EXPECT_EQ(a.signal, b.signal);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.faultAddr, b.faultAddr);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.details, b.details);
    EXPECT_EQ(a.platform, b.platform);
    EXPECT_EQ(a.loadAddress, b.loadAddress);
    EXPECT_EQ(a.moduleSize, b.moduleSize);
    EXPECT_EQ(a.execPath, b.execPath);
}

TEST(ReportReader, reads_every_row_of_the_table) {
    // A value is what follows the key, the colon and exactly one blank: "SIGNAL:x" is no key line,
    // and "CODE:  2" keeps its second blank and gives " 2". Details have two sources that work
    // differently: MESSAGE replaces what was gathered, while stack lines are appended, each with a
    // line feed. So a message "m" followed by a frame gives "m  0x2\n", and a last frame without a
    // line feed gains one.
    const std::vector<ParseCase> cases = {
        {"empty file", "", reportOf("", "", "", "", "", "", "", "")},
        {"signal report",
         "SIGNAL: SIGSEGV\nCODE: 1\nFAULT_ADDR: 0x10\nTIME: 17\nLOAD_ADDR: 0x1000\nMODULE_SIZE: 0x200\n"
         "EXEC_PATH: /usr/bin/host\nSTACKTRACE:\n  0x1010\n  0x1020\n",
         reportOf("SIGSEGV", "1", "0x10", "17", "  0x1010\n  0x1020\n", "0x1000", "0x200", "/usr/bin/host")},
        {"terminate report", "SIGNAL: TERMINATE\nTIME: 5\nMESSAGE: boom\n",
         reportOf("TERMINATE", "", "", "5", "boom", "", "", "")},
        {"last line without line feed", "SIGNAL: SIGILL\nSTACKTRACE:\n  0x1",
         reportOf("SIGILL", "", "", "", "  0x1\n", "", "", "")},
        {"key line ends the stack section; later text is ignored", "STACKTRACE:\n  0x1\nTIME: 9\nstray\n",
         reportOf("", "", "", "9", "  0x1\n", "", "", "")},
        {"repeated key keeps the last value", "SIGNAL: A\nSIGNAL: B\n",
         reportOf("B", "", "", "", "", "", "", "")},
        {"prefix needs the blank and the case", "SIGNAL:x\nsignal: y\nCODE:  2\n",
         reportOf("", " 2", "", "", "", "", "", "")},
        {"message replaces frames gathered before", "STACKTRACE:\n  0x1\nMESSAGE: m\n",
         reportOf("", "", "", "", "m", "", "", "")},
        {"frames after a message are appended", "MESSAGE: m\nSTACKTRACE:\n  0x2\n",
         reportOf("", "", "", "", "m  0x2\n", "", "", "")},
        {"STACKTRACE must match exactly", "STACKTRACE: \n  0x1\n", reportOf("", "", "", "", "", "", "", "")},
        {"empty lines inside the stack are kept", "STACKTRACE:\n\n  0x1\n",
         reportOf("", "", "", "", "\n  0x1\n", "", "", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameReport(ch::parseReport(c.text), c.expected);
    }
}

TEST(ReportReader, no_file_means_no_report) {
    testsupport::TempDir dir;
    // loadPendingReport takes no path; it looks in the folder kept by install, so install has to
    // come first. The first folder in a process stays, which is why the tests that install need a
    // process each.
    ch::install(dir.path().string());
    EXPECT_FALSE(ch::loadPendingReport().has_value());
    // The file is written only after the first load, under the name install derives from the
    // folder. The same call that found nothing must now find the report, so the absence may not be
    // remembered.
    testsupport::writeFile(dir.path() / "pending_crash.txt", "SIGNAL: SIGFPE\n");
    const auto report = ch::loadPendingReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->signal, "SIGFPE");
    EXPECT_EQ(report->platform, "Linux");
}

TEST(ReportReader, only_a_regular_file_is_a_report) {
    testsupport::TempDir dir;
    ch::install(dir.path().string());
    // Opening a FIFO for reading normally waits until a writer appears, and there is none here. A
    // loader that opened it like a plain file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir.path() / "pending_crash.txt").c_str(), 0600), 0);
    EXPECT_FALSE(ch::loadPendingReport().has_value());                       // and it does not block
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "pending_crash.txt"));  // left in place
}

// ---- the module test ----

struct ModuleCase {
    const char* load;
    const char* size;
    const char* details;
    bool ours;
};

TEST(ModuleAddresses, applies_the_two_address_rule) {
    // Unknown or unusable bounds count as ours, so a crash is not dropped for lack of data; with
    // good bounds two addresses in [load, load + size) are needed. Hits are counted, not distinct
    // addresses: 0x1000 twice is enough. Numbers without a prefix are read as hex too. In the row
    // at the top of the address space load + size wraps to 0, so the test has to be address - load
    // < size, here 0xff < 0x100.
    const std::vector<ModuleCase> cases = {
        {"", "0x100", "", true},                                     // unknown load address
        {"0x1000", "", "", true},                                    // unknown size
        {"0x1000", "0x0", "  0x5\n", true},                          // size zero
        {"zz", "0x100", "", true},                                   // load not a number
        {"0x1000", "0x", "", true},                                  // "0x" alone parses as 0: size zero
        {"0x1000", "0x10000000000000000", "", true},                 // size beyond 64 bits
        {"0x1000", "0x100", "", false},                              // no frames
        {"0x1000", "0x100", "  0x1010\n", false},                    // one address inside
        {"0x1000", "0x100", "  0x1010\n  0x10ff\n", true},           // two inside
        {"0x1000", "0x100", "  0x1010\n  0x1100\n", false},          // end excluded
        {"0x1000", "0x100", "  0x1000\n  0xfff\n  0x1000\n", true},  // start included
        {"0x1000", "0x100", "0x1001 0x1002", true},                  // two on one line
        {"0x1000", "0x100", "0X1001 0X1002", false},                 // upper-case X is no token
        {"0x1000", "0x100", "0x10010x1002", false},                  // digits run on: one token 0x10010
        {"0x1000", "0x100", "0x1001 0xg 0x1002", true},              // "0x" without digit is skipped
        {"0x1000", "0x100", "0x100000000000000001001 0x1001 0x1002", true},  // overflow token skipped
        {"  1000", "100", "0x1001\n0x1002\n", true},                         // no prefix, leading blanks
        {"0xffffffffffffff00", "0x100", "0xffffffffffffff01 0xffffffffffffffff", true},  // range at the top
        {"0x1000", "0x100", "0x1001", false},  // terminate-style message, one address
        {"0x1000", "0x100", "render state lost", false},
        {"0x1000", "0x100", "0xABCD 0x10aB 0x10Ac", true},  // mixed-case digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.load) + " / " + c.size + " / " + c.details);
        EXPECT_EQ(ch::hasAddressesFromOurModule(reportOf("", "", "", "", c.details, c.load, c.size, "")),
                  c.ours);
    }
}

TEST(ModuleAddresses, ignores_the_fault_address) {
    // Both 0x1001 and 0x1002 lie inside the module. Counting the fault address would make two hits
    // and turn the result to true; only the details count, and they hold one.
    EXPECT_FALSE(
        ch::hasAddressesFromOurModule(reportOf("", "", "0x1001", "", "  0x1002\n", "0x1000", "0x100", "")));
}

// ---- the description ----

struct DescriptionCase {
    const char* signal;
    const char* code;
    const char* faultAddr;
    // Compared as a whole string, so punctuation and blanks are part of the expectation.
    const char* description;
};

TEST(CrashDescription, covers_every_row_and_both_code_spellings) {
    // EXCEPTION codes are compared as text, so "0XC0000005" or a trailing blank falls through to
    // the general "Exception <code>" form. SIGSEGV codes are read as numbers with leading blanks
    // and trailing text allowed: " 1xyz" counts as 1, while "abc", 3 or an overflowing number only
    // lose the explanation in brackets. Aborted, Floating Point Exception and Integer Division by
    // Zero leave out the address even when one is given. The last sentence appears only when both
    // signal and address are empty; a code alone does not prevent it.
    const std::vector<DescriptionCase> cases = {
        {"EXCEPTION", "0xC0000005", "0x10", "Access Violation at address 0x10"},
        {"EXCEPTION", "0xc0000005", "", "Access Violation"},
        {"EXCEPTION", "0xC0000094", "0x10", "Integer Division by Zero"},
        {"EXCEPTION", "0xc0000094", "", "Integer Division by Zero"},
        {"EXCEPTION", "0xC000008C", "", "Array Bounds Exceeded"},
        {"EXCEPTION", "0xc000008c", "", "Array Bounds Exceeded"},
        {"EXCEPTION", "0x80000003", "", "Breakpoint Exception"},
        {"EXCEPTION", "0xC00000FD", "", "Stack Overflow"},
        {"EXCEPTION", "0xc00000fd", "", "Stack Overflow"},
        {"EXCEPTION", "0xC0000005 ", "", "Exception 0xC0000005 "},  // whole-string comparison
        {"EXCEPTION", "0XC0000005", "0x8", "Exception 0XC0000005 at 0x8"},
        {"EXCEPTION", "0xE06D7363", "0x20", "Exception 0xE06D7363 at 0x20"},
        {"EXCEPTION", "0xE06D7363", "", "Exception 0xE06D7363"},
        {"EXCEPTION", "", "0x20", "EXCEPTION at 0x20"},  // no code: the last row
        {"SIGSEGV", "1", "0x10", "Segmentation Fault at address 0x10 (address not mapped to object)"},
        {"SIGSEGV", "2", "0x10",
         "Segmentation Fault at address 0x10 (invalid permissions for mapped object)"},
        {"SIGSEGV", " 1xyz", "", "Segmentation Fault (address not mapped to object)"},
        {"SIGSEGV", "3", "", "Segmentation Fault"},
        {"SIGSEGV", "", "", "Segmentation Fault"},
        {"SIGSEGV", "abc", "", "Segmentation Fault"},
        {"SIGSEGV", "99999999999999999999", "", "Segmentation Fault"},
        {"SIGABRT", "-6", "0x10", "Aborted"},
        {"SIGBUS", "2", "0x10", "Bus Error at address 0x10"},
        {"SIGBUS", "2", "", "Bus Error"},
        {"SIGFPE", "1", "0x10", "Floating Point Exception"},
        {"SIGILL", "2", "0x10", "Illegal Instruction at address 0x10"},
        {"SIGILL", "2", "", "Illegal Instruction"},
        {"TERMINATE", "", "", "TERMINATE"},
        {"UNKNOWN", "", "0x4", "UNKNOWN at 0x4"},
        {"SIGSEGV", "0xC0000005", "", "Segmentation Fault"},  // Windows code under a signal name
        {"", "", "0x4", " at 0x4"},
        {"", "5", "", "Application crashed (from previous session)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " / " + c.code + " / " + c.faultAddr);
        EXPECT_EQ(ch::generateCrashDescription(reportOf(c.signal, c.code, c.faultAddr, "", "", "", "", "")),
                  c.description);
    }
}

// ---- the crash time ----

TEST(CrashTime, formats_numbers_as_utc_and_keeps_other_text) {
    // The number is read leniently, with blanks or a sign before it and other text after it. When
    // there are no digits, the value overflows or no calendar date can be made, the text comes
    // back unchanged, so nothing from the report is lost. The largest 64-bit value parses, but its
    // year is too large for the calendar structure.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "1970-01-01T00:00:00Z"},
        {"1700000000", "2023-11-14T22:13:20Z"},
        {"  1700000000xyz", "2023-11-14T22:13:20Z"},
        {"-1", "1969-12-31T23:59:59Z"},
        {"+86400", "1970-01-02T00:00:00Z"},
        {"abc", "abc"},
        {"", ""},
        {"-", "-"},
        {"99999999999999999999", "99999999999999999999"},  // beyond 64 bits
        {"9223372036854775807", "9223372036854775807"},    // no calendar time for it
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ch::formatCrashTime(text), expected);
    }
}

}  // namespace

// ---- module bounds ----

namespace {

// Turns pointers into integers because the bounds are integers, and comparing or subtracting
// pointers into unrelated objects has no defined result.
std::uintptr_t addressOf(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace

TEST(ModuleBounds, cover_the_image_that_holds_the_address) {
    const void* inExecutable = reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&ch::install));
    // The write function stands for a second image, the shared C library. With a statically linked
    // C library both addresses would lie in the executable and the last two checks would fail.
    const void* inLibc = reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&::write));
    for (const void* address : {inExecutable, inLibc}) {
        std::uintptr_t load = 0;
        std::uintptr_t size = 0;
        ch::Internal::findModuleBounds(address, load, size);
        EXPECT_NE(load, 0U);
        EXPECT_NE(size, 0U);
        // Has to hold before the next check means anything: the subtraction is unsigned and would
        // wrap to a huge value for an address below load. Written as a difference, the check also
        // cannot overflow for an image near the top of the address space.
        EXPECT_GE(addressOf(address), load);
        EXPECT_LT(addressOf(address) - load, size);
    }
    std::uintptr_t exeLoad = 0;
    std::uintptr_t exeSize = 0;
    std::uintptr_t libcLoad = 0;
    std::uintptr_t libcSize = 0;
    ch::Internal::findModuleBounds(inExecutable, exeLoad, exeSize);
    ch::Internal::findModuleBounds(inLibc, libcLoad, libcSize);
    EXPECT_NE(exeLoad, libcLoad);
    // The bounds must belong to one image, not to the whole process. Otherwise a crash in any
    // library would look like one of ours.
    EXPECT_FALSE(addressOf(inLibc) >= exeLoad && addressOf(inLibc) - exeLoad < exeSize);
}

TEST(ModuleBounds, are_zero_outside_every_image) {
    int onTheStack = 0;
    // Both start at 1 so that the zeros expected below must have been written by the function and
    // cannot be left over from here.
    std::uintptr_t load = 1;
    std::uintptr_t size = 1;
    ch::Internal::findModuleBounds(&onTheStack, load, size);
    EXPECT_EQ(load, 0U);
    EXPECT_EQ(size, 0U);
}

TEST(ModuleBounds, install_records_the_image_of_the_handler) {
    testsupport::TempDir dir;
    EXPECT_TRUE(ch::install(dir.path().string()));
    // The function install is linked into the same image as the handler, so its own address must
    // lie within the recorded bounds. In a plug-in that image is the shared library, not the host
    // program.
    const auto self = reinterpret_cast<std::uintptr_t>(&ch::install);
    EXPECT_TRUE(ch::Internal::g_installed);
    EXPECT_GE(self, ch::Internal::g_loadAddress);
    EXPECT_LT(self - ch::Internal::g_loadAddress, ch::Internal::g_moduleSize);
    EXPECT_EQ(std::string(ch::Internal::g_execPath), std::filesystem::canonical("/proc/self/exe").string());
    // A second install with another folder changes nothing.
    testsupport::TempDir other;
    // The repeated call still reports success although its folder is not used. The path check
    // after it also needs this test's first install to be the first in the process.
    EXPECT_TRUE(ch::install(other.path().string()));
    EXPECT_EQ(ch::crashFilePath(), (dir.path() / "pending_crash.txt").string());
}

// A path that fits the buffer with its NUL is kept whole, also when it fills it exactly; one
// that does not fit is unknown (empty), never cut.
TEST(ExecutablePath, is_kept_when_it_fits_and_empty_otherwise) {
    // The capacities are derived from the real path, so the cases stay at the edge wherever the
    // test program lies. For a path of 20 characters, 21 keeps it and 20 gives an empty string.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    struct Case {
        std::size_t capacity;
        std::string expected;
    };
    // The system call readlink adds no NUL and cuts without an error. A result that fills the
    // whole buffer may thus be complete or cut, and is treated as unknown.
    const std::vector<Case> cases = {
        {self.size() + 8, self},  // room to spare
        {self.size() + 1, self},  // the path and its NUL fill the buffer exactly
        {self.size(), ""},        // no room for the NUL: maybe cut
        {self.size() - 1, ""},    // cut
        {1, ""},                  // room for the NUL only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<char> buffer(c.capacity + 8, '#');
        ch::Internal::readExecutablePath(buffer.data(), c.capacity);
        // Reads up to the first NUL, so the function has to terminate the buffer for the empty
        // results as well.
        EXPECT_EQ(std::string(buffer.data()), c.expected);
        for (std::size_t i = c.capacity; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '#') << "written past the buffer at " << i;
        }
    }
}
