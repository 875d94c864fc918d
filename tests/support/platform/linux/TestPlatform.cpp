// Linux forms of the test support's platform pieces.
#include <sys/resource.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "TestPlatform.h"

namespace testsupport::platform {

std::filesystem::path makeUniqueFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the unique letters over the X's in place, so it gets a writable,
    // null-terminated copy; `pattern` stays as it was for the error message.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    return buffer.data();
}

void pointUserFoldersAt(const std::filesystem::path& home) {
    const auto dataHome = home / ".local" / "share";
    // Creates `home` as well, being a parent. A failure throws before either variable changes.
    std::filesystem::create_directories(dataHome);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

void removeFolder(const std::filesystem::path& folder) {
    // The error_code form does not throw for file system errors, which matters because TempDir's
    // destructor calls this.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

std::size_t threadCount() {
    std::size_t count = 0;
    // The kernel keeps one entry here per thread, the calling one included, so a single-threaded
    // process gives 1.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        // 2 s and 500000 µs give 2.5.
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    // Sums over all threads, so it can grow faster than the clock on the wall.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace testsupport::platform
