// The opt-out marker on Windows: ".posthog_optout" in the user's profile folder.
#include <cstdlib>
#include <fstream>
#include <string>

#include "ClientImpl.h"

namespace PostHog {

bool Client::Impl::checkOptOutFile() const {
    const char* profile = std::getenv("USERPROFILE");
    if (profile == nullptr || *profile == '\0') {
        return false;
    }
    // Only its presence counts; the content is never read. Looked at anew on every call.
    std::ifstream marker(std::string(profile) + "\\.posthog_optout");
    return marker.is_open();
}

}  // namespace PostHog
