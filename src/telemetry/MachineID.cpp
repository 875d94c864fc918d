// Machine identifier: node text, SHA-256 digest, UUID-style grouping, persisted form.
#include "MachineID.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace PostHog::MachineID {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Two digits per byte, high half first, so 0x3A becomes "3a".
std::string hex(const unsigned char* bytes, std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kHexDigits[bytes[i] >> 4]);
        text.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
    return text;
}

std::string trimmed(const std::string& text) {
    // Includes the carriage return, so an identifier line saved with CRLF endings still yields the
    // bare text.
    constexpr const char* kBlank = " \t\n\r";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string nodeText(unsigned long long node) {
    // Bytes at 2-bit steps (k = 10, 8, ..., 0), as the identities already issued were made.
    std::string text;
    // Six two-digit bytes and five colons.
    text.reserve(17);
    for (int k = 10; k >= 0; k -= 2) {
        // Neighbouring bytes share six bits: node 0x100 gives "00:01:04:10:40:00". The text feeds
        // the digest, so a change in step or order changes the resulting identifiers.
        const auto byte = static_cast<unsigned char>((node >> k) & 0xFFU);
        text.push_back(kHexDigits[byte >> 4]);
        text.push_back(kHexDigits[byte & 0x0F]);
        if (k != 0) {
            text.push_back(':');
        }
    }
    return text;
}

std::string getHashedMacIdFromNode(unsigned long long node) {
    // Zero counts as no node and gives an empty identifier; otherwise such machines would all
    // share one digest.
    if (node == 0) {
        return {};
    }
    const std::string text = nodeText(node);
    std::array<unsigned char, 32> digest{};
    if (!detail::sha256(text, digest)) {
        return {};
    }
    const std::string digits = hex(digest.data(), digest.size());
    if (digits.size() < 32) {
        return {};
    }
    // Uses the first 32 of the 64 digest digits, grouped 8-4-4-4-12; no UUID version or variant
    // bits are set.
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
           digits.substr(16, 4) + "-" + digits.substr(20, 12);
}

std::string getHashedMacId() {
    return getHashedMacIdFromNode(readPrimaryMacNode());
}

std::string getHashedMacIdWithFallback(const std::string& path) {
    // A stored first line wins over the computed identifier and is returned without a check of its
    // form. A missing or blank file falls through to computing one.
    if (!path.empty()) {
        std::ifstream in(path);
        if (in.is_open()) {
            std::string firstLine;
            std::getline(in, firstLine);
            in.close();
            std::string kept = trimmed(firstLine);
            if (!kept.empty()) {
                return kept;
            }
        }
    }
    std::string id = getHashedMacId();
    // Returning before the write leaves an existing file untouched, and a later call tries again.
    if (id.empty()) {
        return {};
    }
    if (!path.empty()) {
        std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
        // Storing is best effort: if the file cannot be opened, the identifier is still returned
        // and is computed again next time.
        if (out.is_open()) {
            out << id;
        }
    }
    return id;
}

}  // namespace PostHog::MachineID
