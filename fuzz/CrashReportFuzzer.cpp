// Fuzzes what the next start reads from the crash folder: the report reader with the
// module-address test and the description, and the two side-file readers. The input is
// any bytes, as a damaged or foreign file may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CrashHandler.h"

namespace ch = PostHog::CrashHandler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const ch::Report report = ch::parseReport(text);
    static_cast<void>(ch::hasAddressesFromOurModule(report));
    if (ch::generateCrashDescription(report).empty()) {
        std::abort();  // the description always has a text
    }
    static_cast<void>(ch::formatCrashTime(report.time));

    // The same bytes as the module test's own inputs: bounds on the first two lines, the
    // rest as frame lines.
    ch::Report direct;
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    direct.loadAddress = text.substr(0, first);
    if (first != std::string::npos) {
        direct.moduleSize =
            text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    if (second != std::string::npos) {
        direct.details = text.substr(second + 1);
    }
    static_cast<void>(ch::hasAddressesFromOurModule(direct));

    const ch::Metadata metadata = ch::parseMetadata(text);
    // What the writer stores, the reader gives back for values without backslashes.
    static_cast<void>(ch::parseMetadata(ch::formatMetadata(metadata)));
    static_cast<void>(ch::parseLogFileConfig(text));
    return 0;
}
