// Windows forms of the facade's per-user paths: the roaming application-data folder for crash
// reports and the marker file in the user's profile folder for internal users.
#include <cstdlib>
#include <fstream>
#include <string>

#include "Analytics.h"

namespace analytics {

std::string getCrashReportsDir() {
    if (const char* appData = std::getenv("APPDATA")) {
        return std::string(appData) + "/Quorvane/CrashReports";
    }
    return "C:/ProgramData/Quorvane/CrashReports";
}

namespace detail {

bool internalMarkerPresent() {
    const char* profile = std::getenv("USERPROFILE");
    if (profile == nullptr || profile[0] == '\0') {
        return false;
    }
    const std::ifstream marker(std::string(profile) + "\\.qov_internal");
    return marker.is_open();
}

}  // namespace detail
}  // namespace analytics
