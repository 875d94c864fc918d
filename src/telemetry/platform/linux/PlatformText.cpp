// Operating-system text on Linux: "Linux <build architecture> <kernel release>".
#include <sys/utsname.h>

#include "ClientImpl.h"

namespace PostHog {
namespace {

constexpr const char* buildArchitecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

}  // namespace

void Client::Impl::detectPlatform() {
    std::string release;
    struct utsname names {};
    if (::uname(&names) == 0) {
        release = names.release;
    }
    os = std::string("Linux ") + buildArchitecture() + " " + release;
}

}  // namespace PostHog
