#pragma once
// The "[<file>:<line>:<function>] " prefix of log lines that say where they come from.
#include <cstring>
#include <string>

namespace fringelux::ofx {

inline std::string sourcePosition(const char* file, int line, const char* function) {
    const char* base = std::strrchr(file, '/');
    return "[" + std::string(base != nullptr ? base + 1 : file) + ":" + std::to_string(line) + ":" +
           function + "] ";
}

}  // namespace fringelux::ofx

#define FRINGELUX_OFX_SOURCE_POSITION() ::fringelux::ofx::sourcePosition(__FILE__, __LINE__, __func__)
