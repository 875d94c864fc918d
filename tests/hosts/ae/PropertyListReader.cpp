// The test host's property-list reader and its expectations of the effect.
#include "PropertyListReader.h"

#include <stdexcept>

#include "AE_Effect.h"

namespace aehost {
namespace {

// Goes from the highest byte down, shifting the earlier ones up: 0D 00 1C 00 gives 0x001C000D. The
// cast to an unsigned byte keeps values from 0x80 up from being sign-extended over the higher
// bits.
std::uint32_t readLe(const std::string& bytes, std::size_t at, int width) {
    if (at + static_cast<std::size_t>(width) > bytes.size()) {
        throw std::runtime_error("property list ends inside a field at byte " + std::to_string(at));
    }
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::string le32(std::uint32_t value) {
    std::string out(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
    return out;
}

// A length byte, the text, then zeros up to paddedSize: "Fringelux" takes 1 + 9 bytes and gets 2
// zeros to reach 12, while "Qov" fills its 4 exactly and has no terminator. Text that does not fit
// would be cut by the resize.
std::string pascal(const std::string& text, std::size_t paddedSize) {
    std::string out = std::string(1, static_cast<char>(text.size())) + text;
    out.resize(paddedSize, '\0');
    return out;
}

// length is the value stated in the list and data includes the padding, so the two can differ:
// eINF states 2 and carries 4 bytes.
struct Expected {
    const char* key;
    std::int32_t length;
    std::string data;
};

// The effect's properties as this host expects them, written from the published values.
std::vector<Expected> expectedProperties() {
    return {
        {"kind", 4, le32(0x65464B54)},  // 'eFKT'
        {"name", 12, pascal("Fringelux", 12)},
        {"catg", 4, pascal("Qov", 4)},
        {"8664", 12, std::string("EffectMain\0\0", 12)},
        {"ePVR", 4, std::string("\x02\x00\x00\x00", 4)},  // 2.0
        {"eSVR", 4, std::string("\x0d\x00\x1c\x00", 4)},  // 13.28
        {"eVER", 4, le32(0x0009B001)},
        {"eINF", 2, std::string(4, '\0')},
        {"eGLO", 4, le32(0x06008424)},
        {"eGL2", 4, le32(0x09001408)},
        {"eMNA", 20, pascal("ADBE VQR_Fringelux", 20)},
        {"aeFL", 4, le32(8)},
    };
}

}  // namespace

// Takes the highest byte first, so 0x6B696E64 reads "kind", although the little-endian file holds
// those bytes in reverse.
std::string Property::keyText() const {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += static_cast<char>((static_cast<std::uint32_t>(key) >> shift) & 0xFFu);
    }
    return text;
}

std::vector<Property> parsePropertyList(const std::string& bytes) {
    if (readLe(bytes, 0, 2) != 1) {
        throw std::runtime_error("property list does not start with the 16-bit word 1");
    }
    if (readLe(bytes, 2, 4) != 0) {
        throw std::runtime_error("property list version is not 0");
    }
    // The count only bounds the loop and reserves no memory; one that is too large ends in
    // readLe's exception at the first missing field.
    const std::uint32_t count = readLe(bytes, 6, 4);
    std::vector<Property> properties;
    // The header takes 2 + 4 + 4 bytes.
    std::size_t at = 10;
    for (std::uint32_t i = 0; i < count; ++i) {
        Property p;
        p.vendor = static_cast<std::int32_t>(readLe(bytes, at, 4));
        p.key = static_cast<std::int32_t>(readLe(bytes, at + 4, 4));
        p.id = static_cast<std::int32_t>(readLe(bytes, at + 8, 4));
        const std::uint32_t length = readLe(bytes, at + 12, 4);
        // Rounds up to a multiple of 4: 2 becomes 4, 12 stays 12. In 32 bits a length near the
        // maximum would wrap to a small number and pass the next test.
        const std::uint64_t padded = (static_cast<std::uint64_t>(length) + 3) / 4 * 4;
        at += 16;
        // The four reads above have shown that these 16 bytes exist, so the subtraction cannot go
        // below zero.
        if (padded > bytes.size() - at) {
            throw std::runtime_error("property " + std::to_string(i + 1) + " runs past the end of the list");
        }
        p.length = static_cast<std::int32_t>(length);
        p.data = bytes.substr(at, static_cast<std::size_t>(padded));
        at += static_cast<std::size_t>(padded);
        properties.push_back(p);
    }
    // Bytes left over mean that the count or a length disagrees with the real size.
    if (at != bytes.size()) {
        throw std::runtime_error("property list has " + std::to_string(bytes.size() - at) +
                                 " bytes after its end");
    }
    return properties;
}

// Differences are collected rather than thrown, and a wrong count does not stop the comparison of
// the positions both lists have. Matching is by position, so one property missing near the start
// makes the later ones differ too.
std::vector<std::string> checkPropertyList(const std::vector<Property>& properties) {
    const std::vector<Expected> expected = expectedProperties();
    std::vector<std::string> problems;
    if (properties.size() != expected.size()) {
        problems.push_back("expected " + std::to_string(expected.size()) + " properties, found " +
                           std::to_string(properties.size()));
    }
    for (std::size_t i = 0; i < expected.size() && i < properties.size(); ++i) {
        const Property& p = properties[i];
        const Expected& e = expected[i];
        const std::string where = "property " + std::to_string(i + 1) + " (" + e.key + ")";
        if (p.vendor != AE_FourCC("8BIM")) {
            problems.push_back(where + ": vendor is not 8BIM");
        }
        if (p.keyText() != e.key) {
            problems.push_back(where + ": key is " + p.keyText());
        }
        if (p.id != 0) {
            problems.push_back(where + ": id is " + std::to_string(p.id));
        }
        if (p.length != e.length) {
            problems.push_back(where + ": length is " + std::to_string(p.length));
        }
        // Padding is compared as well, so a non-zero padding byte counts as a difference.
        if (p.data != e.data) {
            problems.push_back(where + ": data differs");
        }
    }
    return problems;
}

std::filesystem::path propertyListPath(const std::filesystem::path& bundle) {
    return bundle / "Contents" / "Resources" / "Fringelux.pipl";
}

}  // namespace aehost
