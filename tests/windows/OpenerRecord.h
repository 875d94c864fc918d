#pragma once
// The Wine test session's stand-in for the shell's opening of web addresses: its association for
// http and https addresses (cmake/wine-run.sh) records each address instead of starting a
// browser. The object clears that one record first and reads it back; tests that use it take
// turns (a CTest resource lock).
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
};

}  // namespace testsupport
