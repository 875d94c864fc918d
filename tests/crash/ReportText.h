#pragma once
// Checks on a crash report file's text shared by the crash tests.
#include <cstdint>
#include <string>
#include <vector>

namespace crashtest {

// Lines split at '\n'; a final line feed gives no extra empty line.
std::vector<std::string> splitLines(const std::string& text);

// "0x" and lower-case hex digits without leading zeros ("0x0" for zero).
bool isCanonicalHex(const std::string& text);

// Signed decimal without padding.
bool isDecimal(const std::string& text);

std::uint64_t hexValue(const std::string& text);

// Checks a signal report line by line: key order, value forms, frame lines, final line
// feed, no carriage return. Returns an empty text when it is well formed, else what is wrong.
std::string signalReportProblem(const std::string& text, const std::string& signalName, bool expectFaultAddr);

// Number of frame lines inside [LOAD_ADDR, LOAD_ADDR + MODULE_SIZE).
int framesInsideModule(const std::string& text);

}  // namespace crashtest
