/*
 * Removes ANSI colour codes from log text and builds the table of codes used to colour it. The
 * table is filled during static initialisation from one terminal check, and its entries are empty
 * strings when stderr cannot show colour. Stripping does not depend on that check.
 */
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Logger.h"

namespace logger::detail {

// `out` needs room for text.size() bytes and must not overlap `text`; no terminator is written.
// "\x1b[31mred\x1b[0m" is 12 bytes in and returns 3.
std::size_t strip_ansi_codes_into(std::string_view text, char* out) {
    constexpr char kEscape = '\x1b';
    if (text.empty()) {
        return 0;
    }
    if (std::memchr(text.data(), kEscape, text.size()) == nullptr) {
        std::memcpy(out, text.data(), text.size());  // the usual line: nothing to strip
        return text.size();
    }
    std::size_t length = 0;
    bool in_sequence = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape without a following '[' opens no sequence, so outside one it is copied as
        // ordinary text.
        if (c == kEscape && i + 1 < text.size() && text[i + 1] == '[') {
            in_sequence = true;  // also restarts a sequence already open
            ++i;
            continue;
        }
        if (in_sequence) {
            // The first letter ends the sequence and is dropped with it; if none comes, the rest
            // of the text is dropped.
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                in_sequence = false;
            }
            continue;
        }
        out[length++] = c;
    }
    return length;
}

std::string strip_ansi_codes(const std::string& text) {
    std::string result(text.size(), '\0');
    result.resize(strip_ansi_codes_into(text, result.data()));
    return result;
}

bool is_terminal_output() {
    // Decided once, on first use (during static initialisation of the colour table).
    static bool initialized = false;
    static bool supports_colors = false;
    if (!initialized) {
        initialized = true;
        const char* term = std::getenv("TERM");
        supports_colors = ::isatty(STDERR_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
                          std::strcmp(term, "dumb") != 0;
    }
    return supports_colors;
}

namespace {

std::string sequence(const char* parameters) {
    return is_terminal_output() ? std::string("\x1b[") + parameters + "m" : std::string();
}

}  // namespace

// Values are matched to fields by position, so their order must follow the declaration of
// `Colors`.
const Colors colors = {
    /* reset = */ sequence("0"),
    /* bold = */ sequence("1"),
    /* gray = */ sequence("90"),
    /* blue = */ sequence("34"),
    /* cyan = */ sequence("36"),
    /* green = */ sequence("32"),
    /* yellow = */ sequence("33"),
    /* red = */ sequence("31"),
    /* magenta = */ sequence("35"),
    /* purple = */ sequence("38;5;135"),
    /* light_blue = */ sequence("94"),
    /* bold_red = */ sequence("1;31"),
    /* pink = */ sequence("38;5;213"),
    /* orange = */ sequence("38;5;208"),
};

}  // namespace logger::detail
