#include "Diagnostics.h"

#include <cstdio>
#include <string>

namespace PostHog::diag {
namespace {

void writeLine(std::FILE* stream, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 11);
    line.append("[PostHog] ").append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace

void info(std::string_view text) { writeLine(stdout, text); }
void error(std::string_view text) { writeLine(stderr, text); }

}  // namespace PostHog::diag
