#pragma once
// POSIX crash capture: the signal handler that `install` registers and its report text.
#include <csignal>
#include <cstddef>

namespace PostHog::CrashHandler::Internal {

void signalHandlerWithInfo(int signal, siginfo_t* info, void* context);

// Builds the signal report into `out` (capacity `size`, always NUL-terminated) and returns
// its length. Async-signal-safe; `frames` may be null when `frameCount` is 0.
std::size_t formatSignalReport(char* out, std::size_t size, int signal, const siginfo_t* info,
                               long long seconds, void* const* frames, int frameCount);

}  // namespace PostHog::CrashHandler::Internal
