#pragma once
// Number and text formatting for the crash handlers. Every function writes only into the
// buffers it is given, allocates nothing, takes no lock and calls nothing else, so the
// handlers may use them in signal context and inside an exception filter.
//
// `appendBounded` copies until the text ends or the buffer holds size - 1 characters and
// always leaves the buffer NUL-terminated; the other functions fill small fixed buffers.
#include <cstddef>
#include <cstdint>

#include "CrashHandler.h"

namespace PostHog::CrashHandler::Internal {

inline void appendBounded(char* out, std::size_t size, std::size_t& len, const char* text) {
    while (*text != '\0' && len + 1 < size) {
        out[len++] = *text++;
    }
    out[len] = '\0';
}

// "0x" and lower-case digits without leading zeros; zero is "0x0".
inline void formatHex(char (&out)[20], std::uintptr_t value) {
    char digits[17];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xfU];
        value >>= 4U;
    } while (value != 0);
    std::size_t pos = 0;
    out[pos++] = '0';
    out[pos++] = 'x';
    while (n > 0) {
        out[pos++] = digits[--n];
    }
    out[pos] = '\0';
}

// Exactly `Digits` upper-case hexadecimal digits with leading zeros and no prefix: 8 for a
// Windows exception code, 16 for a 64-bit pointer (the C runtime's "%p" form on Windows).
template <std::size_t Digits>
inline void formatUpperHexFixed(char (&out)[Digits + 1], std::uint64_t value) {
    for (std::size_t i = Digits; i > 0; --i) {
        out[i - 1] = "0123456789ABCDEF"[value & 0xfU];
        value >>= 4U;
    }
    out[Digits] = '\0';
}

// Signed decimal, a leading "-" for negative values, no padding.
inline void formatDecimal(char (&out)[24], long long value) {
    // Works on the magnitude as unsigned so that the most negative value is safe too.
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char digits[21];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10U);
        magnitude /= 10U;
    } while (magnitude != 0);
    std::size_t pos = 0;
    if (value < 0) {
        out[pos++] = '-';
    }
    while (n > 0) {
        out[pos++] = digits[--n];
    }
    out[pos] = '\0';
}

// The lines every crash writer shares, each after a line feed: "TIME: " and `seconds`, then
// "LOAD_ADDR: ", "MODULE_SIZE: " (short hexadecimal) and "EXEC_PATH: " from the crash statics.
inline void appendTimeAndModuleLines(char* out, std::size_t size, std::size_t& len, long long seconds) {
    char dec[24];
    char hex[20];
    appendBounded(out, size, len, "\nTIME: ");
    formatDecimal(dec, seconds);
    appendBounded(out, size, len, dec);
    appendBounded(out, size, len, "\nLOAD_ADDR: ");
    formatHex(hex, g_loadAddress);
    appendBounded(out, size, len, hex);
    appendBounded(out, size, len, "\nMODULE_SIZE: ");
    formatHex(hex, g_moduleSize);
    appendBounded(out, size, len, hex);
    appendBounded(out, size, len, "\nEXEC_PATH: ");
    appendBounded(out, size, len, g_execPath);
}

}  // namespace PostHog::CrashHandler::Internal
