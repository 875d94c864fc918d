/*
 * Checks the text of a crash report strictly, and separately counts how many of its frames fall
 * inside the module. Both paths first cut the text into lines. The strict check then moves one
 * index through them in a fixed key order and stops at the first line that does not fit, while the
 * count picks out the lines it needs and ignores the rest. No state is kept between calls.
 */
#include "ReportText.h"

#include <cstdlib>

namespace crashtest {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(begin, end - begin));
        // Steps over the line feed. For a last line without one, begin ends up past the size and
        // the loop stops. An empty line in the middle is kept: "a\n\nb" gives "a", "" and "b".
        begin = end + 1;
    }
    return lines;
}

bool isCanonicalHex(const std::string& text) {
    // The length test also makes the read of text[2] below valid.
    if (text.size() < 3 || text.compare(0, 2, "0x") != 0) {
        return false;
    }
    if (text == "0x0") {
        return true;
    }
    // Zero was accepted above, so a leading 0 here is padding: 0x0010 fails and 0x10 passes.
    if (text[2] == '0') {
        return false;
    }
    return text.find_first_not_of("0123456789abcdef", 2) == std::string::npos;
}

bool isDecimal(const std::string& text) {
    const std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() == start) {
        return false;
    }
    // A lone 0 passes because it is not longer than one digit, while 007 is rejected as padded.
    if (text.size() > start + 1 && text[start] == '0') {
        return false;
    }
    return text.find_first_not_of("0123456789", start) == std::string::npos;
}

std::uint64_t hexValue(const std::string& text) {
    // strtoull skips leading blanks and accepts the 0x prefix, so an indented frame line can be
    // passed whole. Text without digits gives 0, and a value too large gives the maximum.
    return std::strtoull(text.c_str(), nullptr, 16);
}

namespace {

// Moves the index on only when the key matches. A miss leaves index and value alone, so an
// optional line can be tried and the next key tested on the same line.
bool takeKey(const std::vector<std::string>& lines, std::size_t& i, const std::string& key,
             std::string& value) {
    if (i >= lines.size() || lines[i].compare(0, key.size(), key) != 0) {
        return false;
    }
    value = lines[i].substr(key.size());
    ++i;
    return true;
}

}  // namespace

std::string signalReportProblem(const std::string& text, const std::string& signalName,
                                bool expectFaultAddr) {
    if (text.empty() || text.back() != '\n') {
        return "report does not end with a line feed";
    }
    if (text.find('\r') != std::string::npos) {
        return "report holds a carriage return";
    }
    const auto lines = splitLines(text);
    std::size_t i = 0;
    std::string value;
    if (!takeKey(lines, i, "SIGNAL: ", value) || value != signalName) {
        return "bad SIGNAL line";
    }
    if (!takeKey(lines, i, "CODE: ", value) || !isDecimal(value)) {
        return "bad CODE line";
    }
    const bool hasFault = takeKey(lines, i, "FAULT_ADDR: ", value);
    // Presence must agree with the expectation both ways: a fault address that was not expected is
    // as wrong as a missing one.
    if (hasFault != expectFaultAddr || (hasFault && !isCanonicalHex(value))) {
        return "bad FAULT_ADDR line";
    }
    if (!takeKey(lines, i, "TIME: ", value) || !isDecimal(value)) {
        return "bad TIME line";
    }
    if (!takeKey(lines, i, "LOAD_ADDR: ", value) || !isCanonicalHex(value)) {
        return "bad LOAD_ADDR line";
    }
    if (!takeKey(lines, i, "MODULE_SIZE: ", value) || !isCanonicalHex(value)) {
        return "bad MODULE_SIZE line";
    }
    // Only the key is checked, so any path passes, even an empty one.
    if (!takeKey(lines, i, "EXEC_PATH: ", value)) {
        return "bad EXEC_PATH line";
    }
    if (i >= lines.size() || lines[i] != "STACKTRACE:") {
        return "missing STACKTRACE line";
    }
    ++i;
    if (i == lines.size()) {
        return "no frames";
    }
    for (; i < lines.size(); ++i) {
        // The prefix is tested first, so substr(2) is never reached for a line shorter than two
        // characters, where it could throw.
        if (lines[i].compare(0, 2, "  ") != 0 || !isCanonicalHex(lines[i].substr(2))) {
            return "bad frame line: " + lines[i];
        }
    }
    return {};
}

int framesInsideModule(const std::string& text) {
    std::uint64_t load = 0;
    std::uint64_t size = 0;
    bool inStack = false;
    int inside = 0;
    std::vector<std::uint64_t> frames;
    for (const auto& line : splitLines(text)) {
        if (line.compare(0, 11, "LOAD_ADDR: ") == 0) {
            load = hexValue(line.substr(11));
        } else if (line.compare(0, 13, "MODULE_SIZE: ") == 0) {
            size = hexValue(line.substr(13));
        } else if (line == "STACKTRACE:") {
            inStack = true;
        } else if (inStack) {
            // Frames are collected and judged after the loop, so the result does not depend on the
            // bounds coming before the stack.
            frames.push_back(hexValue(line));
        }
    }
    for (const std::uint64_t frame : frames) {
        // The first test keeps the unsigned subtraction from wrapping, and subtracting avoids an
        // overflow of load + size. With load 0x1000 and size 0x100, 0x10ff counts and 0x1100 does
        // not. A size of 0 counts nothing.
        if (frame >= load && frame - load < size) {
            ++inside;
        }
    }
    return inside;
}

}  // namespace crashtest
