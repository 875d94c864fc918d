#pragma once
// Stack capture of the calling thread, for exception events.
//
// Frames come most recent call first. `skip` leaves out that many of the most recent return
// addresses (the first lies inside the capture function itself). maxFrames + skip must not be
// negative (std::length_error otherwise). Each call uses only the calling thread's stack and
// local storage, takes no lock and logs nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace PostHog {

namespace Stacktrace {

struct Frame {
    std::string function;  // demangled symbol, "(unknown)", or "0x<hex address>"
    std::string filename;  // path of the image holding the address
    std::string module;    // last path component of filename
    std::int32_t lineno = 0;
    bool in_app = true;
};

// With a non-empty hint a resolved frame is in-app when its module, or else its function,
// contains the hint (case-sensitive). Unresolved frames are always in-app.
std::vector<Frame> captureStructured(int maxFrames, int skip, const std::string& inAppHint);

// One line per frame: "#<i>  <symbol>[ + <decimal offset>]\n"; "(no stack trace available)"
// when no frame is left, "(failed to resolve symbols)" when the system cannot name them.
std::string capture(int maxFrames, int skip);

}  // namespace Stacktrace

// The frame type of the client's public API (same fields as Stacktrace::Frame).
struct StackFrame {
    std::string function;
    std::string filename;
    std::string module;
    std::int32_t lineno = 0;
    bool in_app = true;
};

}  // namespace PostHog

namespace PostHog::Stacktrace::detail {

// One frame for a code address, as the structured capture makes it (exposed for tests).
Frame resolveFrame(const void* address, const std::string& inAppHint);

}  // namespace PostHog::Stacktrace::detail
