/*
 * Joins prefix, text and line feed into one contiguous buffer, so that writeLine gets each
 * finished line in a single call.
 */
#include "Diagnostics.h"

#include <cstring>
#include <string>

namespace PostHog::diag {
namespace {

constexpr std::string_view kPrefix = "[PostHog] ";

void emit(detail::Stream stream, std::string_view text) {
    // Short lines are composed on the stack: a progress line costs no allocation.
    char local[512];
    const std::size_t size = kPrefix.size() + text.size() + 1;
    std::string heap;
    char* line = local;
    // The prefix and line feed take 11 bytes, so texts up to 501 bytes stay on the stack.
    if (size > sizeof local) {
        heap.resize(size);
        line = heap.data();
    }
    std::memcpy(line, kPrefix.data(), kPrefix.size());
    // An empty view may hold a null pointer, which memcpy must not receive even for zero bytes.
    if (!text.empty()) {
        std::memcpy(line + kPrefix.size(), text.data(), text.size());
    }
    line[size - 1] = '\n';
    detail::writeLine(stream, std::string_view(line, size));
}

}  // namespace

void info(std::string_view text) {
    emit(detail::Stream::kOutput, text);
}
void error(std::string_view text) {
    emit(detail::Stream::kError, text);
}

}  // namespace PostHog::diag
