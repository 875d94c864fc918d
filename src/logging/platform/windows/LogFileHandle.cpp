// Windows form of the log file handle: a C runtime descriptor over a handle opened for appending
// only. With FILE_APPEND_DATA and no FILE_WRITE_DATA every WriteFile lands at the end of the file
// as one piece, so writers need no lock of their own. The file is shared for deletion, so the
// rotation can rename it while it is open (Windows refuses to rename a file opened without it).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "Logger.h"

namespace logger::detail {

FileHandle open_log_file(const std::filesystem::path& path) {
    HANDLE file =
        ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return kNoFile;
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        return kNoFile;
    }
    return static_cast<FileHandle>(fd);
}

bool reopen_log_file(FileHandle handle, const std::filesystem::path& path) {
    const FileHandle fresh = open_log_file(path);
    if (fresh == kNoFile) {
        return false;
    }
    // The descriptor's number now names the new file; the runtime locks a descriptor for each
    // write, so a line being written goes whole into the old file or whole into the new one.
    const int replaced = ::_dup2(static_cast<int>(fresh), static_cast<int>(handle));
    ::_close(static_cast<int>(fresh));
    return replaced == 0;
}

void append_to_log_file(FileHandle handle, const char* data, std::size_t size) {
    while (size > 0) {
        const unsigned int chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(size);
        const int written = ::_write(static_cast<int>(handle), data, chunk);
        if (written <= 0) {
            return;  // a full disk or a failed write: the line is lost, as the file's errors are
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::optional<std::uintmax_t> log_file_size(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);  // fails unless a regular file
    if (ec) {
        return std::nullopt;
    }
    return size;
}

}  // namespace logger::detail
