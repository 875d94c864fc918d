// The opener stand-in on Linux: `xdg-open` in a folder of the test, first on PATH, appending its
// arguments as one line to a file beside it.
#include "OpenerRecord.h"

#include <cstdlib>

#include "TempDir.h"
#include "TestPlatform.h"

namespace testsupport {

OpenerRecord::OpenerRecord() : folder_(platform::makeUniqueFolder("fringelux-opener")) {
    const auto opener = folder_ / "xdg-open";
    writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (folder_ / "opened.txt").string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    hadPath_ = path != nullptr;
    previousPath_ = hadPath_ ? path : "";
    ::setenv("PATH", (folder_.string() + ":" + (hadPath_ ? previousPath_ : "/usr/bin:/bin")).c_str(), 1);
}

OpenerRecord::~OpenerRecord() {
    if (hadPath_) {
        ::setenv("PATH", previousPath_.c_str(), 1);
    } else {
        ::unsetenv("PATH");
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string OpenerRecord::text() const {
    return readFile(folder_ / "opened.txt");
}

}  // namespace testsupport
