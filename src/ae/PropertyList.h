#pragma once
// The plug-in property list ("PiPL") the host reads before it loads the code: one table of the 12
// properties, built from the constants global set-up uses, and its serialised form in the
// published Windows resource format (a 16-bit 1, the 32-bit version 0 and count, then per property
// vendor, key, id, length and data padded to 4 bytes; everything little-endian, four-character
// codes as their 32-bit values). The build writes these bytes into the bundle's resources; the
// Windows build puts the same bytes into its PIPL resource.
#include <cstdint>
#include <string>
#include <vector>

namespace fringelux::ae {

struct PropertyListEntry {
    std::int32_t vendor;  // '8BIM'
    std::int32_t key;
    std::int32_t id;
    std::int32_t length;  // the length field as written
    std::string data;     // the data bytes, already padded to a multiple of 4
};

const std::vector<PropertyListEntry>& propertyListEntries();
std::string serializePropertyList(const std::vector<PropertyListEntry>& entries);

}  // namespace fringelux::ae
