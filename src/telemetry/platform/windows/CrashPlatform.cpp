// Windows forms of the crash-capture platform services: the module file name, the PE image
// that holds an address, and crash-folder files opened without following reparse points
// (symbolic links and junctions).
#include "CrashPlatform.h"

#include <windows.h>

#include <psapi.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>
#include <algorithm>
#include <cstdlib>

#include "CrashHandler.h"

namespace PostHog::CrashHandler {

namespace Internal {
namespace {

// Opens `path` itself, never what a reparse point there names; INVALID_HANDLE_VALUE when it
// cannot be opened or when it is a reparse point.
HANDLE openNoFollow(const char* path, DWORD access, DWORD disposition) {
    // Other openers may read the file but not write or delete it while this handle is open. The
    // reparse flag makes the open stop at a link itself, so the attribute test below sees the link
    // and not its target.
    HANDLE file = ::CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return file;
    }
    // The tests run on the open handle, not on the path, so what they judge is the very object the
    // caller will use. Directories, pipes, consoles and devices are turned away too.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        ::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

}  // namespace

// Leaves an empty string when the name cannot be read or does not fit; with a capacity of 0 not
// even the terminator is written.
void readExecutablePath(char* out, std::size_t capacity) {
    if (capacity == 0) {
        return;
    }
    out[0] = '\0';
    const DWORD room = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    // The result excludes the terminator: with a room of 260, a path of 259 characters is kept,
    // while a longer one reports 260 and ends up empty.
    const DWORD n = ::GetModuleFileNameA(nullptr, out, room);
    // A name that fills the whole buffer has been cut.
    if (n == 0 || n >= room) {
        out[0] = '\0';
    }
}

// Both results are zeroed first, so a failure at either step leaves 0 and 0; `install` tests the
// address for 0 to fall back on the executable's base.
void findModuleBounds(const void* address, std::uintptr_t& loadAddress, std::uintptr_t& size) {
    loadAddress = 0;
    size = 0;
    HMODULE module = nullptr;
    // The look-up takes no reference on the module, so there is nothing to release here and the
    // bounds hold just as long as something else keeps it loaded.
    if (::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(address), &module) == 0) {
        return;
    }
    MODULEINFO info{};
    if (::GetModuleInformation(::GetCurrentProcess(), module, &info, sizeof info) == 0) {
        return;
    }
    loadAddress = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
    size = info.SizeOfImage;
}

// Serves as the owner word of the crash filter, where 0 means that no thread owns the report;
// Windows gives no running thread the id 0.
long currentThreadNumber() {
    return static_cast<long>(::GetCurrentThreadId());
}

int openForCrashReport(const char* path) {
    HANDLE file = openNoFollow(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both; the
    // handle is closed here just when the conversion fails.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
    }
    return fd;
}

bool writeFileNoFollow(const std::string& path, const std::string& bytes) {
    HANDLE file = openNoFollow(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the length within a DWORD: 2.5 MiB goes out in three calls
        // if each is written in full. After a short write the loop resumes at the first unwritten
        // byte.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1U << 20U);
        DWORD written = 0;
        if (::WriteFile(file, bytes.data() + done, static_cast<DWORD>(chunk), &written, nullptr) == 0 ||
            written == 0) {
            break;
        }
        done += written;
    }
    ::CloseHandle(file);
    return true;
}

// Each LF gains a CR, even one that already has it: CR LF becomes CR CR LF, which
// `readFileNoFollow` turns back into CR LF.
bool writeTextFileNoFollow(const std::string& path, const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            bytes += '\r';
        }
        bytes += c;
    }
    return writeFileNoFollow(path, bytes);
}

bool readFileNoFollow(const std::string& path, std::string& bytes) {
    bytes.clear();
    HANDLE file = openNoFollow(path.c_str(), GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char chunk[4096];
    for (;;) {
        DWORD n = 0;
        if (::ReadFile(file, chunk, sizeof chunk, &n, nullptr) == 0 || n == 0) {
            break;
        }
        bytes.append(chunk, n);
    }
    ::CloseHandle(file);
    // Text-mode reading: CR LF line ends become LF.
    std::size_t kept = 0;
    // Compacts in place, as `kept` never passes `i`. Running after the whole file is read, it also
    // catches a CR LF pair split between two 4096-byte chunks; a lone CR stays.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        bytes[kept++] = bytes[i];
    }
    bytes.resize(kept);
    return true;
}

void makeFolder(const std::string& path) {
    ::CreateDirectoryA(path.c_str(), nullptr);
}

void removeFile(const std::string& path) {
    ::DeleteFileA(path.c_str());
}

}  // namespace Internal

// Only names the folder and creates nothing. The shell's answer comes first, then the APPDATA
// variable, then a fixed public folder, so the result is never empty.
std::string getDefaultCrashDir(const std::string& appName) {
    char folder[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return std::string(folder) + "\\" + appName + "\\CrashReports";
    }
    if (const char* appData = std::getenv("APPDATA")) {
        return std::string(appData) + "\\" + appName + "\\CrashReports";
    }
    return "C:\\Users\\Public\\" + appName + "\\CrashReports";
}

}  // namespace PostHog::CrashHandler
