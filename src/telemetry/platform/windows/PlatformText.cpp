// Operating-system text on Windows: "Windows x64 <major>.<minor>.<build>", from the
// extended version record; without a version the text ends in a space.
#include <windows.h>

#include "ClientImpl.h"

namespace PostHog {
namespace {

constexpr DWORD kVersionRecordSize = 156;
static_assert(sizeof(OSVERSIONINFOEXA) == kVersionRecordSize, "OSVERSIONINFOEXA as Windows declares it");

std::string windowsVersion() {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = kVersionRecordSize;
    if (::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) == FALSE) {
        return {};
    }
    return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}

}  // namespace

void Client::Impl::detectPlatform() {
    os = "Windows x64 " + windowsVersion();
}

}  // namespace PostHog
