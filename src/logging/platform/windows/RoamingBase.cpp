// Windows form of the per-user base folder: APPDATA, else TEMP, else the system's temporary
// folder. No subfolder is appended here.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "Logger.h"

namespace logger::detail {
namespace {

// The environment is read in the narrow (ANSI code page) form; the path is built from the
// wide text, so names outside ASCII reach the file system as the system spells them.
std::filesystem::path pathFromAnsi(const char* text) {
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return std::filesystem::path(text);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return std::filesystem::path(wide);
}

}  // namespace

std::filesystem::path roaming_base() {
    if (const char* appData = std::getenv("APPDATA")) {
        return pathFromAnsi(appData);
    }
    if (const char* temp = std::getenv("TEMP")) {
        return pathFromAnsi(temp);
    }
    // Empty when no temporary folder can be determined either: the log stays off instead of
    // failing whoever asked.
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path() : temp;
}

}  // namespace logger::detail
