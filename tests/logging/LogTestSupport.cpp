/*
 * Points the logger at a test's own file and turns what was written back into fields. A test calls
 * useLogFile() before its first statement, since the folder and base name are settings of the
 * logger itself. Afterwards readLines() splits the file and parseLine() takes one line apart.
 */
#include "LogTestSupport.h"

#include <regex>

#include "Logger.h"
#include "TempDir.h"

namespace logtest {

std::filesystem::path useLogFile(const std::string& folder, const std::string& base) {
    logger::set_folder(folder);
    logger::set_log_base(base);
    // log_path() also creates the folder, so tests can place files there at once.
    return logger::detail::log_path();
}

std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::string bytes = testsupport::readFile(file);
    // Left in, the padding would precede the next line's opening bracket and parseLine() would
    // reject that line.
    std::erase(bytes, '\0');
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last newline still counts as a line: "a\nb" gives two lines, and "a\n" gives
    // one.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool parseLine(const std::string& line, ParsedLine& out) {
    static const std::regex shape(
        R"(^(\[\d{4,}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\]) \[([a-z]+)\] \[thread ([0-9]+)\] (.*)$)");
    std::smatch match;
    if (!std::regex_match(line, match, shape)) {
        return false;
    }
    out = {match[1], match[2], match[3], match[4]};
    return true;
}

}  // namespace logtest
