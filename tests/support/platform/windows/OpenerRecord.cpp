// The opener stand-in on Windows: the test session's shell association writes each address, in
// quotes, to C:\fringelux-opened-urls.txt (cmake/wine-run.sh); this reads it back as plain lines.
#include "OpenerRecord.h"

#include <system_error>

#include "TempDir.h"

namespace testsupport {
namespace {

const std::filesystem::path kRecord = "C:\\fringelux-opened-urls.txt";

}  // namespace

OpenerRecord::OpenerRecord() {
    std::error_code ec;
    std::filesystem::remove(kRecord, ec);
}

OpenerRecord::~OpenerRecord() {
    std::error_code ec;
    std::filesystem::remove(kRecord, ec);
}

std::string OpenerRecord::text() const {
    std::string lines;
    for (const char c : readFile(kRecord)) {
        if (c != '"' && c != '\r' && c != ' ') {
            lines += c;
        }
    }
    return lines;
}

}  // namespace testsupport
