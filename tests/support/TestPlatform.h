#pragma once
// What the shared test support does differently per platform (platform/<os>/TestPlatform.cpp).
#include <filesystem>
#include <string>

namespace testsupport::platform {

// Creates a new, empty folder "<prefix>-<unique>" under the system temporary folder.
std::filesystem::path makeUniqueFolder(const std::string& prefix);

// Points the variables that name the user's folders at `home` (created as needed): HOME and
// XDG_DATA_HOME on Linux; HOME, USERPROFILE and APPDATA on Windows.
void pointUserFoldersAt(const std::filesystem::path& home);

// Removes the folder and everything in it as far as it can; errors are ignored. Files still
// open elsewhere in the process (the logger's current file) may stay behind.
void removeFolder(const std::filesystem::path& folder);

// The number of threads this process has now.
std::size_t threadCount();

// Processor time (user and system) this process has used so far, in seconds.
double processCpuSeconds();

}  // namespace testsupport::platform
