#include "HostOutput.h"

#include <regex>

namespace testsupport {

std::vector<std::string> frameHashes(const std::string& output) {
    std::vector<std::string> hashes;
    const std::regex frameLine("frame ([0-9]+): ([0-9a-f]{16})\n");
    for (std::sregex_iterator it(output.begin(), output.end(), frameLine), end; it != end; ++it) {
        if ((*it)[1].str() != std::to_string(hashes.size() + 1)) {
            break;
        }
        hashes.push_back((*it)[2].str());
    }
    return hashes;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace testsupport
