// Operating-system text on Windows. Interim form: the name and build architecture only; the
// version query comes with the Windows platform detection.
#include "ClientImpl.h"

namespace PostHog {

void Client::Impl::detectPlatform() {
    os = "Windows x86_64";
}

}  // namespace PostHog
