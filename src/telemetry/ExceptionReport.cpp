// The Windows exception report text (see ExceptionReport.h).
#include "ExceptionReport.h"

#include "CrashHandler.h"
#include "ReportFormat.h"

namespace PostHog::CrashHandler::Internal {
namespace {

// The part of a Windows source path after its last backslash (the whole text without one).
const char* bareFileName(const char* path) {
    // Moves past each backslash in turn, so "C:\src\a.cpp" ends at "a.cpp"; a path ending in a
    // backslash gives an empty name. Forward slashes do not split. The result points into the
    // caller's string.
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

}  // namespace

std::size_t formatExceptionReport(char* out, std::size_t size, std::uint32_t code,
                                  std::uintptr_t exceptionAddress, long long seconds,
                                  const std::uintptr_t* frames, int frameCount, FrameSymbolizer symbolize,
                                  void* context) {
    // With no capacity there is no room even for the terminator written to out[0] below.
    if (size == 0) {
        return 0;
    }
    std::size_t len = 0;
    out[0] = '\0';
    // Eight digits and the terminator; the 16-digit buffer below is sized the same way.
    char code8[9];
    char pointer[17];
    formatUpperHexFixed<8>(code8, code);
    formatUpperHexFixed<16>(pointer, exceptionAddress);

    appendBounded(out, size, len, "SIGNAL: EXCEPTION\nCODE: 0x");
    appendBounded(out, size, len, code8);
    appendBounded(out, size, len, "\nFAULT_ADDR: 0x");
    appendBounded(out, size, len, pointer);
    appendTimeAndModuleLines(out, size, len, seconds);
    // The buffer still holds the exception address here; the frame loop then reuses it for each
    // return address.
    appendBounded(out, size, len, "\nSTACKTRACE:\n  Exception at: 0x");
    appendBounded(out, size, len, pointer);
    appendBounded(out, size, len, "\n");

    // With a size of 1000, a frame is begun only while len is below 920. The reserve does not
    // bound a frame's length: a long symbol name can still be cut by the appends.
    for (int i = 0; i < frameCount && size - len > kExceptionFrameReserve; ++i) {
        formatUpperHexFixed<16>(pointer, frames[i]);
        char dec[24];
        // Made anew for each frame, so a look-up that fills only some fields cannot show the
        // previous frame's name or file.
        FrameSymbol symbol;
        // The order matters: the null check guards the call, and the name is read only after the
        // look-up has reported success. A success without a name counts as unknown.
        const bool known =
            symbolize != nullptr && symbolize(frames[i], symbol, context) && symbol.name != nullptr;
        appendBounded(out, size, len, "  ");
        if (!known) {
            appendBounded(out, size, len, "0x");
            appendBounded(out, size, len, pointer);
            appendBounded(out, size, len, "\n");
            continue;
        }
        appendBounded(out, size, len, symbol.name);
        if (symbol.file != nullptr) {
            formatDecimal(dec, static_cast<long long>(symbol.line));
            appendBounded(out, size, len, " (");
            appendBounded(out, size, len, bareFileName(symbol.file));
            appendBounded(out, size, len, ":");
            appendBounded(out, size, len, dec);
            appendBounded(out, size, len, ")");
        }
        appendBounded(out, size, len, " [0x");
        appendBounded(out, size, len, pointer);
        appendBounded(out, size, len, "]\n");
    }
    return len;
}

}  // namespace PostHog::CrashHandler::Internal
