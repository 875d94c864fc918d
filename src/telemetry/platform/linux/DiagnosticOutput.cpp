// Linux form of the diagnostic output: one write(2) per line on descriptor 1 or 2. Going
// past the stdio buffers keeps a caller from waiting for another thread's line behind the
// stream's lock; each line still reaches the descriptor whole, at once.
#include <unistd.h>

#include <cerrno>

#include "Diagnostics.h"

namespace PostHog::diag::detail {

void writeLine(Stream stream, std::string_view line) {
    const int fd = stream == Stream::kError ? STDERR_FILENO : STDOUT_FILENO;
    const char* data = line.data();
    std::size_t size = line.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // a closed or broken stream: the line is lost, as with stdio
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace PostHog::diag::detail
