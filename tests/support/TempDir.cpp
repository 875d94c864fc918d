#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "TestPlatform.h"

namespace testsupport {

namespace {

// Removes `folder` and what it holds, one entry at a time from a listing taken first. A file that
// is still open (the logger keeps its file open until the process ends) stays listed after its
// deletion on Windows until it is closed, which sends a recursive removal round in circles there;
// such a file and its folders go when the process ends.
void removeTree(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    for (const auto& entry : entries) {
        if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, ec))) {
            removeTree(entry);
        } else {
            std::filesystem::remove(entry, ec);
        }
    }
    std::filesystem::remove(folder, ec);
}

}  // namespace

TempDir::TempDir(const std::string& prefix) : path_(platform::makeUniqueFolder(prefix)) {}

TempDir::~TempDir() {
    if (!keep_) {
        removeTree(path_);
    }
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
