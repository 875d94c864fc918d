// Linux form of the per-user base folder: the XDG data folder.
#include <cstdlib>
#include <system_error>

#include "Logger.h"

namespace logger::detail {

std::filesystem::path roaming_base() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    if (const char* home = std::getenv("HOME")) {
        return std::filesystem::path(home) / ".local" / "share";
    }
    // Empty when no temporary folder can be determined either (TMPDIR naming no folder): the
    // log stays off instead of failing whoever asked.
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path() : temp;
}

}  // namespace logger::detail
