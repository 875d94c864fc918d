// Windows form of the log folder's lock: a named mutex of the session whose name is made from
// the folder's path (case folded, as the file system compares names). A mutex left by a process
// that ended while holding it is handed to the next waiter.
#include <windows.h>

#include <cstdint>
#include <string>

#include "Logger.h"

namespace logger::detail {
namespace {

std::wstring mutex_name(const std::filesystem::path& dir) {
    std::wstring folded = dir.lexically_normal().wstring();
    if (!folded.empty()) {
        ::CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    }
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a: the same name in every build
    for (const wchar_t c : folded) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ULL;
    }
    wchar_t hex[17];
    for (int i = 15; i >= 0; --i) {
        hex[i] = L"0123456789abcdef"[hash & 0xF];
        hash >>= 4;
    }
    hex[16] = L'\0';
    return std::wstring(L"Local\\fringelux-log-folder-") + hex;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& dir) : held_(0) {
    if (dir.empty()) {
        return;
    }
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name(dir).c_str());
    if (mutex == nullptr) {
        return;
    }
    const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return;
    }
    held_ = reinterpret_cast<std::intptr_t>(mutex);
}

FolderLock::~FolderLock() {
    if (held_ != 0) {
        HANDLE mutex = reinterpret_cast<HANDLE>(held_);
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }
}

}  // namespace logger::detail
