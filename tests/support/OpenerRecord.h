#pragma once
// Stands in for the system's opener of web addresses while it lives and records each address it
// is asked to open, so tests see what the plug-in opened and no browser ever starts. Linux: an
// `xdg-open` of the test's own first on PATH. Windows: the test session's shell association for
// http and https addresses (cmake/wine-run.sh), whose one record the object clears first; tests
// that use it take turns (a CTest resource lock).
#include <filesystem>
#include <string>

namespace testsupport {

class OpenerRecord {
public:
    OpenerRecord();
    ~OpenerRecord();
    OpenerRecord(const OpenerRecord&) = delete;
    OpenerRecord& operator=(const OpenerRecord&) = delete;

    // The addresses opened so far, each followed by a line feed.
    std::string text() const;
    // `text()` once it holds `count` addresses, or after a few seconds.
    std::string waitFor(std::size_t count) const;

private:
    std::filesystem::path folder_;
    std::string previousPath_;
    bool hadPath_ = false;
};

}  // namespace testsupport
