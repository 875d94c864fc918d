// The session's association writes each address, in quotes, to C:\fringelux-opened-urls.txt
// (cmake/wine-run.sh); this reads it back as plain lines.
#include "OpenerRecord.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "TempDir.h"

namespace testsupport {
namespace {

// Ties the record file to one object's lifetime, since construction and destruction both delete
// it, while waitFor polls text, which reads the whole file again each time.
const std::filesystem::path kRecord = "C:\\fringelux-opened-urls.txt";

}  // namespace

OpenerRecord::OpenerRecord() {
    std::error_code ec;
    // The error_code form reports a failed delete in ec instead of throwing.
    std::filesystem::remove(kRecord, ec);
}

OpenerRecord::~OpenerRecord() {
    std::error_code ec;
    std::filesystem::remove(kRecord, ec);
}

std::string OpenerRecord::text() const {
    std::string lines;
    for (const char c : readFile(kRecord)) {
        // Line feeds stay in, because waitFor counts them to know how many addresses have arrived.
        if (c != '"' && c != '\r' && c != ' ') {
            lines += c;
        }
    }
    return lines;
}

std::string OpenerRecord::waitFor(std::size_t count) const {
    std::string recorded;
    // At most 200 sleeps of 25 ms, about 5 seconds.
    for (int i = 0; i < 200; ++i) {
        recorded = text();
        if (static_cast<std::size_t>(std::count(recorded.begin(), recorded.end(), '\n')) >= count) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return recorded;
}

}  // namespace testsupport
