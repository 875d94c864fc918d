/*
 * Ties a uniquely named folder's life to an object, and reads and writes whole files in binary
 * mode, so line ends pass through unchanged on Windows too.
 */
#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "TestPlatform.h"

namespace testsupport {

TempDir::TempDir(const std::string& prefix) : path_(platform::makeUniqueFolder(prefix)) {}

TempDir::~TempDir() {
    if (!keep_) {
        platform::removeFolder(path_);
    }
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    // Truncation keeps a shorter text from leaving the tail of a longer one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
