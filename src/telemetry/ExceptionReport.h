#pragma once
// The crash report text of the Windows exception filter, kept apart from the filter so its
// exact form can be checked on every platform.
//
// Lines, each ended by a line feed: "SIGNAL: EXCEPTION", "CODE: 0x" and the code as 8
// upper-case digits, "FAULT_ADDR: 0x" and the exception address as 16 upper-case digits,
// "TIME:", "LOAD_ADDR:" and "MODULE_SIZE:" (short lower-case hexadecimal of the crash
// statics), "EXEC_PATH:", "STACKTRACE:", "  Exception at: 0x" and the address again, then
// one line per frame:
//   "  <symbol> (<file>:<line>) [0x<16 digits>]"   symbol and line known
//   "  <symbol> [0x<16 digits>]"                   symbol only
//   "  0x<16 digits>"                              nothing known
// A frame is begun only while more than 80 bytes of the buffer are free; the text is cut at
// size - 1 characters and always NUL-terminated.
//
// The formatter allocates nothing and takes no lock; `symbolize` is called once per frame on
// the calling thread.
#include <cstddef>
#include <cstdint>

namespace PostHog::CrashHandler::Internal {

// What the symbol look-up knows about one return address. `file` is the full source path
// as the debug information holds it; only its part after the last backslash is written.
struct FrameSymbol {
    const char* name = nullptr;  // null when no symbol is known
    const char* file = nullptr;  // null when no line information is known
    unsigned long line = 0;
};

// Fills `symbol` for `address`; returns false when nothing is known.
using FrameSymbolizer = bool (*)(std::uintptr_t address, FrameSymbol& symbol, void* context);

inline constexpr std::size_t kExceptionFrameReserve = 80;  // free bytes needed to begin a frame
inline constexpr int kExceptionMaxFrames = 64;

// Builds the report into `out` (capacity `size`) and returns its length. The LOAD_ADDR,
// MODULE_SIZE and EXEC_PATH values come from the crash statics. `symbolize` may be null.
std::size_t formatExceptionReport(char* out, std::size_t size, std::uint32_t code,
                                  std::uintptr_t exceptionAddress, long long seconds,
                                  const std::uintptr_t* frames, int frameCount, FrameSymbolizer symbolize,
                                  void* context);

}  // namespace PostHog::CrashHandler::Internal
