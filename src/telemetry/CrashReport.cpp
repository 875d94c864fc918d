// Reading a crash report back: the line parser, the test whether the crash touched our own
// image, the description and the crash time. Input may be any bytes (a foreign or damaged
// file), so every parser here is bounded and never throws on content.
#include <cctype>
#include <climits>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "CrashHandler.h"
#include "CrashPlatform.h"

namespace PostHog::CrashHandler {

namespace {

#if defined(_WIN32)
constexpr const char* kPlatformName = "Windows";
#else
constexpr const char* kPlatformName = "Linux";
#endif

bool startsWith(std::string_view text, std::string_view prefix) {
    // `substr` clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked `isHexDigit`; any other character gives a meaningless value.
unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    return static_cast<unsigned>(c - 'A' + 10);
}

bool isBlank(char c) {
    // The cast is needed because `isspace` is undefined for negative values, which bytes above 127
    // become where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Hex digits from `pos` on, as an unsigned 64-bit value; false on overflow or no digit.
bool parseHexDigits(std::string_view text, std::size_t& pos, std::uint64_t& value) {
    value = 0;
    const std::size_t start = pos;
    bool overflow = false;
    while (pos < text.size() && isHexDigit(text[pos])) {
        // True when the top four bits are already in use and the shift would lose them. Sixteen F
        // digits still fit; a seventeenth overflows. The loop runs on regardless, so `pos` ends
        // after the whole token and the caller can resume there.
        if (value > (UINT64_MAX >> 4U)) {
            overflow = true;
        }
        value = (value << 4U) | hexValue(text[pos]);
        ++pos;
    }
    return pos > start && !overflow;
}

// Leading blanks, an optional "0x"/"0X", then hex digits up to the first other character.
bool parseHexNumber(std::string_view text, std::uint64_t& value) {
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
    // The prefix is skipped only when a hex digit follows it. For "0x" alone or "0xg" the leading
    // 0 is read as the number instead.
    if (text.size() - pos >= 3 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        isHexDigit(text[pos + 2])) {
        pos += 2;
    }
    return parseHexDigits(text, pos, value);
}

}  // namespace

namespace Internal {

// `value` is written only on success. Text after the digits is ignored, so "12abc" gives 12.
bool parseSignedDecimal(std::string_view text, long long minValue, long long maxValue, long long& value) {
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    // Accumulate the magnitude; the negative side may reach one further.
    const unsigned long long limit = negative ? 0ULL - static_cast<unsigned long long>(minValue)
                                              : static_cast<unsigned long long>(maxValue);
    unsigned long long magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        const auto digit = static_cast<unsigned long long>(text[pos] - '0');
        // Tests before multiplying, so the magnitude cannot wrap. With a limit of 1000, "1000"
        // passes because 100 is not above 1000 / 10, while "1001" fails because 100 is above 999 /
        // 10 = 99.
        if (magnitude > (limit - digit) / 10U) {
            return false;
        }
        magnitude = magnitude * 10U + digit;
        ++pos;
    }
    if (pos == start) {
        return false;
    }
    // Negated while still unsigned, because the magnitude of LLONG_MIN, 2^63, does not fit into a
    // long long.
    value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return true;
}

}  // namespace Internal

// Unknown lines outside a stack trace are ignored, and a key that appears twice keeps its last
// value. Any text therefore gives a report, perhaps one with empty fields.
Report parseReport(const std::string& text) {
    struct KeyLine {
        std::string_view prefix;
        std::string Report::*field;
    };
    // Each prefix includes the blank after the colon, so a line without that blank is not taken as
    // a key.
    static const KeyLine kKeys[] = {
        {"SIGNAL: ", &Report::signal},         {"CODE: ", &Report::code},
        {"FAULT_ADDR: ", &Report::faultAddr},  {"TIME: ", &Report::time},
        {"LOAD_ADDR: ", &Report::loadAddress}, {"MODULE_SIZE: ", &Report::moduleSize},
        {"EXEC_PATH: ", &Report::execPath},
    };

    Report report;
    bool inStack = false;
    Internal::forEachLine(text, [&](std::string_view line) {
        bool matched = false;
        for (const KeyLine& key : kKeys) {
            if (startsWith(line, key.prefix)) {
                report.*key.field = std::string(line.substr(key.prefix.size()));
                matched = true;
                break;
            }
        }
        // A key line ends the stack trace, so keys written after the frames do not end up in
        // `details`.
        if (matched) {
            inStack = false;
        } else if (startsWith(line, "MESSAGE: ")) {
            // 9 is the length of "MESSAGE: ". The assignment replaces any frames gathered so far.
            report.details = std::string(line.substr(9));
            inStack = false;
        } else if (line == "STACKTRACE:") {
            inStack = true;
        } else if (inStack) {
            report.details.append(line);
            // `forEachLine` strips the line feed, so it is put back to keep the frames apart.
            report.details.push_back('\n');
        }
    });
    // Taken from the build that reads the report, not from its text.
    report.platform = kPlatformName;
    return report;
}

std::optional<Report> loadPendingReport() {
    return loadReportFile(crashFilePath());
}

std::optional<Report> loadReportFile(const std::string& path, bool* cut) {
    // When the read fails, `cut` is left as the caller set it.
    const auto text = Internal::readFileNoFollow(path, kReportReadLimit);
    if (!text) {
        return std::nullopt;
    }
    if (cut != nullptr) {
        *cut = text->cut;
    }
    return parseReport(text->bytes);
}

bool hasAddressesFromOurModule(const Report& report) {
    // Missing bounds, and below them unreadable ones or a size of 0, count as ours: without a
    // range nothing can be ruled out, and the report is kept rather than lost.
    if (report.loadAddress.empty() || report.moduleSize.empty()) {
        return true;
    }
    std::uint64_t load = 0;
    std::uint64_t size = 0;
    if (!parseHexNumber(report.loadAddress, load) || !parseHexNumber(report.moduleSize, size) || size == 0) {
        return true;
    }
    const std::string_view details(report.details);
    int counted = 0;
    std::size_t pos = details.find("0x");
    while (pos != std::string_view::npos) {
        std::size_t digits = pos + 2;
        if (digits < details.size() && isHexDigit(details[digits])) {
            std::uint64_t value = 0;
            // A token beyond 64 bits is skipped; the digits are consumed either way.
            if (parseHexDigits(details, digits, value) && value >= load && value - load < size) {
                if (++counted == 2) {
                    return true;
                }
            }
        }
        // Resumes after the digits just read, or right after a bare "0x", so the search always
        // moves forward.
        pos = details.find("0x", digits);
    }
    return false;
}

std::string generateCrashDescription(const Report& report) {
    const std::string withAddress = report.faultAddr.empty() ? "" : " at address " + report.faultAddr;
    const std::string withAt = report.faultAddr.empty() ? "" : " at " + report.faultAddr;
    const std::string& code = report.code;
    const std::string& signal = report.signal;

    std::string text;
    if (signal == "EXCEPTION" && !code.empty()) {
        // Codes are compared as text, so both letter cases are listed; 0x80000003 has no letters
        // and needs one form.
        if (code == "0xC0000005" || code == "0xc0000005") {
            text = "Access Violation" + withAddress;
        } else if (code == "0xC0000094" || code == "0xc0000094") {
            text = "Integer Division by Zero";
        } else if (code == "0xC000008C" || code == "0xc000008c") {
            text = "Array Bounds Exceeded";
        } else if (code == "0x80000003") {
            text = "Breakpoint Exception";
        } else if (code == "0xC00000FD" || code == "0xc00000fd") {
            text = "Stack Overflow";
        } else {
            text = "Exception " + code + withAt;
        }
    } else if (signal == "SIGSEGV") {
        text = "Segmentation Fault" + withAddress;
        long long leading = 0;
        // Only the leading number of the code is used. 1 and 2 are the Linux values SEGV_MAPERR
        // and SEGV_ACCERR; other numbers add nothing to the text.
        if (!code.empty() && Internal::parseSignedDecimal(code, INT_MIN, INT_MAX, leading)) {
            if (leading == 1) {
                text += " (address not mapped to object)";
            } else if (leading == 2) {
                text += " (invalid permissions for mapped object)";
            }
        }
    } else if (signal == "SIGABRT") {
        text = "Aborted";
    } else if (signal == "SIGBUS") {
        text = "Bus Error" + withAddress;
    } else if (signal == "SIGFPE") {
        text = "Floating Point Exception";
    } else if (signal == "SIGILL") {
        text = "Illegal Instruction" + withAddress;
    } else {
        // Also reached by "EXCEPTION" without a code, which is then shown as the bare word with
        // the address, if there is one.
        text = signal + withAt;
    }
    // Empty only when the report had neither a signal nor a fault address.
    if (text.empty()) {
        return "Application crashed (from previous session)";
    }
    return text;
}

std::string formatCrashTime(const std::string& timeText) {
    long long seconds = 0;
    // "0" comes out as "1970-01-01T00:00:00Z", while text without a leading number is handed back
    // as it was.
    if (!Internal::parseSignedDecimal(timeText, LLONG_MIN, LLONG_MAX, seconds)) {
        return timeText;
    }
    const auto asTimeT = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    // Null when the year does not fit into the calendar's int field, which a damaged report with a
    // huge number can cause.
    if (::gmtime_r(&asTimeT, &calendar) == nullptr) {
        return timeText;
    }
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &calendar);
    // `strftime` gives 0 when the result does not fit, and the buffer's content is then
    // unspecified. A four-digit year needs 20 characters of the 64.
    if (n == 0) {
        return timeText;
    }
    return std::string(buffer, n);
}

}  // namespace PostHog::CrashHandler
