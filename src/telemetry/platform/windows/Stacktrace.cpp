// Stack capture on Windows. Interim form: return addresses from RtlCaptureStackBackTrace,
// each named by its address only (symbol lookup comes with the debug-help stack walk).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Stacktrace.h"

namespace PostHog::Stacktrace {
namespace {

std::string hexAddress(const void* address) {
    char text[2 + 2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}

std::vector<void*> addresses(int maxFrames, int skip) {
    const long long total = static_cast<long long>(maxFrames) + skip;
    if (total < 0) {
        throw std::length_error("stack capture: maxFrames + skip is negative");
    }
    std::vector<void*> frames(static_cast<std::size_t>(std::min<long long>(total, 62)), nullptr);
    const USHORT count =
        ::RtlCaptureStackBackTrace(0, static_cast<DWORD>(frames.size()), frames.data(), nullptr);
    frames.resize(count);
    const auto first = static_cast<std::size_t>(std::max(skip, 0));
    if (first >= frames.size() || maxFrames <= 0) {
        return {};
    }
    return {frames.begin() + static_cast<std::ptrdiff_t>(first), frames.end()};
}

}  // namespace

namespace detail {

Frame resolveFrame(const void* address, const std::string& /*inAppHint*/) {
    Frame frame;
    frame.function = hexAddress(address);
    return frame;
}

}  // namespace detail

std::vector<Frame> captureStructured(int maxFrames, int skip, const std::string& inAppHint) {
    std::vector<Frame> frames;
    for (void* address : addresses(maxFrames, skip)) {
        frames.push_back(detail::resolveFrame(address, inAppHint));
    }
    return frames;
}

std::string capture(int maxFrames, int skip) {
    const std::vector<void*> frames = addresses(maxFrames, skip);
    if (frames.empty()) {
        return "(no stack trace available)";
    }
    std::string text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        text += "#" + std::to_string(i) + "  " + hexAddress(frames[i]) + "\n";
    }
    return text;
}

}  // namespace PostHog::Stacktrace
