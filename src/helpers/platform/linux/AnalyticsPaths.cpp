// Linux forms of the facade's per-user paths: the XDG data folder for crash reports and the
// marker file in HOME for internal users.
#include <fstream>
#include <string>

#include <cstdlib>

#include "Analytics.h"

namespace analytics {

std::string getCrashReportsDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/Quorvane/CrashReports";
    }
    if (const char* home = std::getenv("HOME")) {
        return std::string(home) + "/.local/share/Quorvane/CrashReports";
    }
    return "/tmp/Qov/CrashReports";
}

namespace detail {

bool internalMarkerPresent() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return false;
    }
    const std::ifstream marker(std::string(home) + "/.qov_internal");
    return marker.is_open();
}

}  // namespace detail
}  // namespace analytics
