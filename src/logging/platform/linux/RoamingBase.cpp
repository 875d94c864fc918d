// Linux form of the per-user base folder: the XDG data folder.
#include <cstdlib>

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
    // Raises a filesystem error when no temporary folder can be determined.
    return std::filesystem::temp_directory_path();
}

}  // namespace logger::detail
