#include "JsonText.h"

namespace PostHog {
namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// Length of the sequence a lead byte announces; 0 for a byte that leads nothing.
std::size_t sequenceLength(char c) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xE0U) == 0xC0U) return 2;
    if ((b & 0xF0U) == 0xE0U) return 3;
    if ((b & 0xF8U) == 0xF0U) return 4;
    return 0;
}

}  // namespace

std::string truncateUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // text[maxBytes] is the first byte dropped. When it continues a sequence whose lead byte
    // lies before the cut and that sequence does not fit, the cut moves back to that lead.
    std::size_t lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && isContinuation(text[lead])) {
        --lead;
    }
    if (lead < maxBytes && lead + sequenceLength(text[lead]) > maxBytes) {
        return text.substr(0, lead);
    }
    return text.substr(0, maxBytes);
}

}  // namespace PostHog
