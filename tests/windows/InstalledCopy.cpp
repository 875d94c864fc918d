/*
 * Prepares a plug-in folder for the installed-copy tests and inspects where the WebGPU DLL can be
 * found. A test first places the chosen DLL variant, then checks the search folders before loading
 * its module, and afterwards can ask which DLL file the process holds. File-system errors while
 * placing throw, whereas unsuitable folders are recorded as non-fatal test failures.
 */
#include "InstalledCopy.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "TempDir.h"

namespace wintest {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kDawn = L"webgpu_wrapper.dll";

fs::path moduleFile(HMODULE module) {
    std::wstring name(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    // The returned length excludes the terminator; a failed call returns 0 and so gives an empty
    // path.
    name.resize(length);
    return fs::path(name);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    // With an error code, a folder that doesn't exist, such as a stale PATH entry, compares as
    // different instead of throwing.
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

void placeDawn(const fs::path& folder, DawnBeside kind, const fs::path& shipped) {
    const fs::path target = folder / kDawn;
    // The copied folder may already hold the DLL, and copy_file throws if its target exists.
    fs::remove(target);
    switch (kind) {
        case DawnBeside::Shipped:
            fs::copy_file(shipped, target);
            break;
        case DawnBeside::Missing:
            break;
        case DawnBeside::Garbage:
            testsupport::writeFile(target, std::string(64 * 1024, '\x5a') + "not a module");
            break;
        case DawnBeside::WithoutWebGpu:
            fs::copy_file(FRINGELUX_DLL_WITHOUT_WEBGPU, target);
            break;
    }
}

void expectInstalledLocation(const fs::path& folder) {
    // The system looks in these for a module's imports: the program's folder, the current one, PATH.
    const fs::path program = moduleFile(nullptr).parent_path();
    const fs::path current = fs::current_path();
    for (const fs::path& searched : {program, current}) {
        EXPECT_FALSE(fs::exists(searched / kDawn)) << searched;
        EXPECT_FALSE(sameFolder(folder, searched)) << searched;
    }
    const char* path = std::getenv("PATH");
    std::istringstream entries(path != nullptr ? path : "");
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        // An empty entry, as in "a;;b", would resolve to the current folder, which is checked
        // above.
        EXPECT_FALSE(!entry.empty() && sameFolder(folder, entry)) << entry;
        EXPECT_FALSE(!entry.empty() && fs::exists(fs::path(entry) / kDawn)) << entry;
    }
}

fs::path loadedDawn() {
    const HMODULE dawn = ::GetModuleHandleW(kDawn);
    // A null handle would make moduleFile name the test program itself.
    return dawn != nullptr ? moduleFile(dawn) : fs::path();
}

}  // namespace wintest
