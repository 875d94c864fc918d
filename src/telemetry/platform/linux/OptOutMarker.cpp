// The opt-out marker on Linux: ".posthog_optout" in HOME.
#include <cstdlib>
#include <fstream>
#include <string>

#include "ClientImpl.h"

namespace PostHog {

bool Client::Impl::checkOptOutFile() const {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return false;
    }
    // Only its presence counts; the content is never read.
    std::ifstream marker(std::string(home) + "/.posthog_optout");
    return marker.is_open();
}

}  // namespace PostHog
