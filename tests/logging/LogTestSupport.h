#pragma once
// Helpers shared by the logger tests: a log folder of the test's own and line parsing.
#include <filesystem>
#include <string>
#include <vector>

namespace logtest {

// The variable that names the per-user base folder of the logs.
#if defined(_WIN32)
inline constexpr const char* kBaseFolderVariable = "APPDATA";
#else
inline constexpr const char* kBaseFolderVariable = "XDG_DATA_HOME";
#endif

// Points the logger at "<base folder>/<folder>/<base>.log", creates the folder and returns the path.
std::filesystem::path useLogFile(const std::string& folder = "Quorvane", const std::string& base = "test");

// The lines of a file (without their newlines); NUL bytes (from pre-sized files) are dropped.
std::vector<std::string> readLines(const std::filesystem::path& file);

struct ParsedLine {
    std::string timestamp;  // with its brackets
    std::string level;
    std::string thread;
    std::string message;
};

// Parses "[<timestamp>] [<level>] [thread <id>] <message>"; false when the line has another shape.
bool parseLine(const std::string& line, ParsedLine& out);

}  // namespace logtest
