// Linux forms of the crash-capture platform services: /proc/self/exe for the executable,
// dladdr + dl_iterate_phdr for the image bounds, O_NOFOLLOW for every crash-folder file.
#include "CrashPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CrashHandler.h"

namespace PostHog::CrashHandler {

namespace Internal {

void readExecutablePath(char* out, std::size_t capacity) {
    if (capacity == 0) {
        return;
    }
    out[0] = '\0';
    // readlink writes no NUL; a result that fills the whole space may have been cut, so
    // only a shorter one (which leaves room for the NUL) is known to be the full path.
    const ssize_t n = ::readlink("/proc/self/exe", out, capacity);
    if (n <= 0 || static_cast<std::size_t>(n) >= capacity) {
        out[0] = '\0';
        return;
    }
    out[n] = '\0';
}

namespace {

struct ModuleSearch {
    std::uintptr_t address = 0;
    std::uintptr_t largestEnd = 0;
    bool found = false;
};

int visitImage(dl_phdr_info* info, std::size_t /*size*/, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    bool contains = false;
    std::uintptr_t largestEnd = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (search->address >= start && search->address - start < ph.p_memsz) {
            contains = true;
        }
        largestEnd = std::max<std::uintptr_t>(largestEnd, ph.p_vaddr + ph.p_memsz);
    }
    if (!contains) {
        return 0;
    }
    search->largestEnd = largestEnd;
    search->found = true;
    return 1;
}

}  // namespace

void findModuleBounds(const void* address, std::uintptr_t& loadAddress, std::uintptr_t& size) {
    loadAddress = 0;
    size = 0;
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
        return;
    }
    loadAddress = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    ModuleSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    ::dl_iterate_phdr(visitImage, &search);
    if (search.found) {
        size = search.largestEnd;
    }
}

long currentThreadNumber() {
    return static_cast<long>(::gettid());
}

int openForCrashReport(const char* path) {
    // O_NONBLOCK: a FIFO planted in place of the file must not hold a crashing process
    // forever (it has no effect on a regular file).
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
}

bool writeFileNoFollow(const std::string& path, const std::string& bytes) {
    const int fd = openForCrashReport(path.c_str());
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

bool writeTextFileNoFollow(const std::string& path, const std::string& text) {
    return writeFileNoFollow(path, text);
}

std::optional<BoundedText> readFileNoFollow(const std::string& path, std::size_t limit, FilePart part) {
    // Only a regular file counts: a FIFO or device in its place would block or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    BoundedText text;
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    if (part == FilePart::kTail && size > limit) {
        ::lseek(fd, static_cast<off_t>(size - limit), SEEK_SET);
        text.cut = true;
    }
    // One byte beyond the limit tells a file that holds more (it may grow while it is read).
    const std::size_t wanted = limit + 1;
    text.bytes.resize(std::min(wanted, std::max<std::size_t>(size, 4096)));
    std::size_t done = 0;
    while (done < wanted) {
        if (done == text.bytes.size()) {
            text.bytes.resize(std::min(wanted, text.bytes.size() * 2));
        }
        const ssize_t n = ::read(fd, text.bytes.data() + done, text.bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > limit) {
        done = limit;
        text.cut = true;
    }
    text.bytes.resize(done);
    return text;
}

EntryKind entryKind(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return EntryKind::kMissing;
    }
    if (S_ISREG(info.st_mode)) {
        return EntryKind::kRegular;
    }
    return S_ISDIR(info.st_mode) ? EntryKind::kFolder : EntryKind::kOther;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace form: the names we rename to are unique to this
    // process, and a plain rename is still atomic for the entry renamed.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeEntry(const std::string& path) {
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    return errno == EISDIR && ::rmdir(path.c_str()) == 0;
}

long currentProcessNumber() {
    return static_cast<long>(::getpid());
}

void makeFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0755);
}

}  // namespace Internal

std::string getDefaultCrashDir(const std::string& appName) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/" + appName + "/CrashReports";
    }
    if (const char* home = std::getenv("HOME")) {
        return std::string(home) + "/.local/share/" + appName + "/CrashReports";
    }
    return "/tmp/" + appName + "/CrashReports";
}

}  // namespace PostHog::CrashHandler
