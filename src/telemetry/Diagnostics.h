#pragma once
// The client's own diagnostic lines: "[PostHog] " + text + line feed on standard output
// (progress) or standard error (failures). Each line is written to the stream's descriptor
// with one call as soon as it is made (past the stdio buffers, which it never waits for), so
// lines of different threads do not interleave and none waits in a buffer.
#include <string_view>

namespace PostHog::diag {

void info(std::string_view text);
void error(std::string_view text);

namespace detail {
enum class Stream { kOutput, kError };
// Platform form: writes the whole line to the stream's descriptor.
void writeLine(Stream stream, std::string_view line);
}  // namespace detail

}  // namespace PostHog::diag
