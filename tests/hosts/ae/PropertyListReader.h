#pragma once
// Reading a plug-in property list as a host does before it loads the code: the published Windows
// resource format (a 16-bit 1, the 32-bit version 0 and property count, then per property the
// vendor and key codes, the 32-bit id and length and the data padded to 4 bytes; little-endian).
// `parsePropertyList` refuses a list that does not have that form (std::runtime_error naming what
// is wrong, never reading past the end); `checkPropertyList` compares a parsed list with the 12
// properties this host expects of the effect, in order, and lists every difference.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace aehost {

struct Property {
    std::int32_t vendor = 0;
    std::int32_t key = 0;
    std::int32_t id = 0;
    std::int32_t length = 0;
    std::string data;  // padded data bytes

    std::string keyText() const;  // the four characters of the key
};

std::vector<Property> parsePropertyList(const std::string& bytes);
std::vector<std::string> checkPropertyList(const std::vector<Property>& properties);

// <bundle>/Contents/Resources/Fringelux.pipl
std::filesystem::path propertyListPath(const std::filesystem::path& bundle);

}  // namespace aehost
