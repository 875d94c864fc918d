// Windows form of the diagnostic output: one WriteFile per line on the process's standard output
// or error handle, past the stdio buffers, as on the other platforms. A host without a console
// (After Effects, most OpenFX hosts) has no standard handles: the line is dropped quietly.
#include <windows.h>

#include "Diagnostics.h"

namespace PostHog::diag::detail {

void writeLine(Stream stream, std::string_view line) {
    HANDLE out = ::GetStdHandle(stream == Stream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        return;
    }
    const char* data = line.data();
    std::size_t size = line.size();
    while (size > 0) {
        const DWORD chunk = size > 0x40000000U ? 0x40000000U : static_cast<DWORD>(size);
        DWORD written = 0;
        if (::WriteFile(out, data, chunk, &written, nullptr) == FALSE || written == 0) {
            return;  // a closed or broken stream: the line is lost, as with stdio
        }
        data += written;
        size -= written;
    }
}

}  // namespace PostHog::diag::detail
