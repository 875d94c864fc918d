// The property-list table and its serialisation.
#include "PropertyList.h"

#include <cstring>

#include "PluginInfo.h"

namespace fringelux::ae {
namespace {

// Shifts the value instead of copying its memory, so the byte order does not depend on the build
// machine: 0x0009B001 gives 01 B0 09 00.
std::string le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
    return bytes;
}

std::string le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFFu), static_cast<char>((value >> 8) & 0xFFu)};
}

// Rounds the size up to the next multiple of 4 with zero bytes: 10 becomes 12, while 12 and 0 stay
// as they are.
std::string padded(std::string bytes) {
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
}

// A length byte, then the characters; the length field is the padded size.
PropertyListEntry pascalString(const char (&key)[5], const char* value) {
    // The length byte counts only the characters, so a value may have at most 255 of them.
    // "Fringelux" gives 1 + 9 = 10 bytes, padded to 12, and 12 goes into the length field.
    const std::string data = padded(std::string(1, static_cast<char>(std::strlen(value))) + value);
    return {AE_FourCC("8BIM"), AE_FourCC(key), 0, static_cast<std::int32_t>(data.size()), data};
}

PropertyListEntry word(const char (&key)[5], std::uint32_t value) {
    return {AE_FourCC("8BIM"), AE_FourCC(key), 0, 4, le32(value)};
}

// Packs two 16-bit halves into one 4-byte value, major first: 13 and 28 give 0D 00 1C 00.
PropertyListEntry versionPair(const char (&key)[5], A_short major, A_short minor) {
    return {AE_FourCC("8BIM"), AE_FourCC(key), 0, 4,
            le16(static_cast<std::uint16_t>(major)) + le16(static_cast<std::uint16_t>(minor))};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Entry order here is the order in the serialised bytes.
const std::vector<PropertyListEntry>& propertyListEntries() {
    static const std::vector<PropertyListEntry> entries = {
        word("kind", static_cast<std::uint32_t>(kKind)),
        pascalString("name", kEffectName),
        pascalString("catg", kCategory),
        // The Windows x64 entry point: the name, NUL-terminated and zero-padded.
        {AE_FourCC("8BIM"), AE_FourCC("8664"), 0,
         static_cast<std::int32_t>(padded(std::string(kEntryPointName) + '\0').size()),
         padded(std::string(kEntryPointName) + '\0')},
        versionPair("ePVR", kPropertyListVersionMajor, kPropertyListVersionMinor),
        versionPair("eSVR", static_cast<A_short>(kApiVersionMajor), static_cast<A_short>(kApiVersionMinor)),
        word("eVER", kVersionWord),
        // A 16-bit value: length 2, four data bytes.
        {AE_FourCC("8BIM"), AE_FourCC("eINF"), 0, 2, std::string(4, '\0')},
        word("eGLO", static_cast<std::uint32_t>(kOutFlags)),
        word("eGL2", static_cast<std::uint32_t>(kOutFlags2)),
        pascalString("eMNA", kMatchName),
        word("aeFL", static_cast<std::uint32_t>(kAeFlags)),
    };
    return entries;
}

std::string serializePropertyList(const std::vector<PropertyListEntry>& entries) {
    // The header takes 2 + 4 + 4 = 10 bytes; each entry then adds 16 bytes of fields plus its
    // data.
    std::string bytes = le16(1) + le32(0) + le32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        bytes += le32(static_cast<std::uint32_t>(entry.vendor));
        bytes += le32(static_cast<std::uint32_t>(entry.key));
        bytes += le32(static_cast<std::uint32_t>(entry.id));
        bytes += le32(static_cast<std::uint32_t>(entry.length));
        // Data goes out unpadded and unchecked against the length field, so entries must arrive
        // already padded; "eINF" states length 2 but carries four bytes.
        bytes += entry.data;
    }
    return bytes;
}

}  // namespace fringelux::ae
