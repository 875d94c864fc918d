// Windows form of the log file handle: a C runtime descriptor over a handle opened for appending
// only. With FILE_APPEND_DATA and no FILE_WRITE_DATA every WriteFile lands at the end of the file
// as one piece, so writers need no lock of their own. The file is shared for deletion, so the
// rotation can rename it while it is open (Windows refuses to rename a file opened without it).
// A file deleted while open keeps its name (it cannot be opened again) until its last handle
// closes: a reopen that fails therefore lets go of the old file and tries once more.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "Logger.h"

namespace logger::detail {
namespace {

int open_descriptor(const wchar_t* path) {
    HANDLE file =
        ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
    }
    return fd;
}

// Puts the file behind `fresh` under the handle's number; true when that worked.
bool move_into(int fresh, FileHandle handle) {
    // The runtime locks a descriptor for each write, so a line being written goes whole into
    // the old file or whole into the new one.
    const int replaced = ::_dup2(fresh, static_cast<int>(handle));
    ::_close(fresh);
    return replaced == 0;
}

std::optional<FileStatus> status_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        return std::nullopt;
    }
    FileStatus status;
    status.identity.device = info.dwVolumeSerialNumber;
    status.identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.regular =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && ::GetFileType(file) == FILE_TYPE_DISK;
    status.size =
        status.regular ? (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow : 0;
    return status;
}

}  // namespace

FileHandle open_log_file(const std::filesystem::path& path) {
    if (path.empty()) {
        return kNoFile;
    }
    const int fd = open_descriptor(path.c_str());
    return fd >= 0 ? static_cast<FileHandle>(fd) : kNoFile;
}

bool reopen_log_file(FileHandle handle, const std::filesystem::path& path) {
    if (path.empty()) {
        detach_log_file(handle);
        return false;
    }
    int fresh = open_descriptor(path.c_str());
    if (fresh < 0) {
        detach_log_file(handle);  // the old file may be what holds the name
        fresh = open_descriptor(path.c_str());
        if (fresh < 0) {
            return false;
        }
    }
    return move_into(fresh, handle);
}

void detach_log_file(FileHandle handle) {
    // The number stays taken (a writer may hold it) but names the null device.
    const int null_device = open_descriptor(L"NUL");
    if (null_device >= 0) {
        move_into(null_device, handle);
    }
}

std::size_t append_to_log_file(FileHandle handle, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t rest = size - done;
        const unsigned int chunk = rest > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(rest);
        const int written = ::_write(static_cast<int>(handle), data + done, chunk);
        if (written <= 0) {
            break;  // a full disk or a failed write refuses the rest
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

bool take_back_torn_piece(FileHandle, const char*, std::size_t) {
    // The handle may only append: it can neither read the file's end nor cut it, so a cut line
    // is closed by the newline the next line starts with instead.
    return false;
}

std::optional<FileStatus> log_file_status(const std::filesystem::path& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    // Opened for its attributes alone (no access asked), with every sharing allowed, so neither
    // the writers nor a rotation of the file are disturbed; folders open too.
    HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<FileStatus> status = status_of(file);
    ::CloseHandle(file);
    return status;
}

std::optional<FileStatus> open_file_status(FileHandle handle) {
    if (handle == kNoFile) {
        return std::nullopt;
    }
    const std::intptr_t os_handle = ::_get_osfhandle(static_cast<int>(handle));
    if (os_handle == -1) {
        return std::nullopt;
    }
    return status_of(reinterpret_cast<HANDLE>(os_handle));
}

}  // namespace logger::detail
