// Windows forms of the test support's platform pieces.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "PosixEnvironment.h"
#include "TestPlatform.h"

extern "C" int setenv(const char* name, const char* value, int overwrite) {
    if (overwrite == 0 && std::getenv(name) != nullptr) {
        return 0;
    }
    return ::_putenv_s(name, value) == 0 ? 0 : -1;
}

extern "C" int unsetenv(const char* name) {
    return ::_putenv_s(name, "") == 0 ? 0 : -1;
}

namespace testsupport::platform {

std::filesystem::path makeUniqueFolder(const std::string& prefix) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(::GetCurrentProcessId()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / (prefix + "-" + std::to_string(random() % 1000000000U));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            return candidate;
        }
    }
    throw std::runtime_error("no unique temporary folder under " + base.string());
}

void pointUserFoldersAt(const std::filesystem::path& home) {
    const std::filesystem::path roaming = home / "AppData" / "Roaming";
    std::filesystem::create_directories(roaming);
    setenv("HOME", home.string().c_str(), 1);
    setenv("USERPROFILE", home.string().c_str(), 1);
    setenv("APPDATA", roaming.string().c_str(), 1);
    // Wine passes the Unix session's XDG folder through; it means nothing here.
    unsetenv("XDG_DATA_HOME");
}

// One pass, depth first. The standard library's remove_all does not come back on Windows when a
// file below is open with delete sharing (the logger's file is): the file only becomes
// delete-pending and keeps showing in its folder. Here such a file and its folders stay.
void removeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> folders{folder};
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec)) {
            folders.push_back(it->path());
        } else {
            std::filesystem::remove(it->path(), ec);
        }
    }
    for (auto at = folders.rbegin(); at != folders.rend(); ++at) {
        std::filesystem::remove(*at, ec);
    }
}

std::size_t threadCount() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const DWORD self = ::GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more != 0; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) {
            ++count;
        }
    }
    ::CloseHandle(snapshot);
    return count;
}

double processCpuSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user) == 0) {
        return 0.0;
    }
    const auto seconds = [](const FILETIME& t) {
        const auto ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32U) | t.dwLowDateTime;
        return static_cast<double>(ticks) / 1e7;  // 100-ns units
    };
    return seconds(kernel) + seconds(user);
}

}  // namespace testsupport::platform
