#pragma once
// The client's own diagnostic lines: "[PostHog] " + text + line feed, flushed at once, on
// standard output (progress) or standard error (failures). Each line is written with one
// call, so lines of different threads do not interleave.
#include <string_view>

namespace PostHog::diag {

void info(std::string_view text);
void error(std::string_view text);

}  // namespace PostHog::diag
