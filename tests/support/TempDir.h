#pragma once
// A fresh folder under the system temporary folder, removed with everything in it
// when the object goes away. Tests use it for every file they create.
#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "fringelux-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Keeps the folder on disk after the object is gone (for a test that hands it to a child).
    void keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

// The temporary HOME that the test main set up for this process.
std::filesystem::path testHome();

// Reads a whole file as bytes; empty when it cannot be opened.
std::string readFile(const std::filesystem::path& file);

// Writes (replaces) a file with the given bytes.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace testsupport
