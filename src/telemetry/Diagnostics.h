#pragma once
// The client's own diagnostic lines: "[PostHog] " + text + line feed on standard output
// (progress) or standard error (failures). Each line is written to the stream's descriptor
// with one call as soon as it is made (past the stdio buffers, which it never waits for), so
// lines of different threads do not interleave and none waits in a buffer. The streams are the
// host's: a line that the stream cannot take at once (a full pipe, one without a reader) is
// dropped, never waited for, and never raises SIGPIPE; the host's descriptors, signal
// dispositions and errno (on Windows the last-error value) stay as they were.
#include <string_view>

namespace PostHog::diag {

void info(std::string_view text);
void error(std::string_view text);

namespace detail {
enum class Stream { kOutput, kError };
// Platform form: writes the whole line to the stream's descriptor, or drops it (see above).
void writeLine(Stream stream, std::string_view line);
}  // namespace detail

}  // namespace PostHog::diag
