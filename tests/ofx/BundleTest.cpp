// The shipped OpenFX bundle as files: the standard layout, the module's dynamic symbols (only
// the OpenFX entry points), its RUNPATH ($ORIGIN, with Dawn beside it) and the icon.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// The macro comes from the build and names the bundle folder, so these tests inspect built files
// and do not load the plugin.
const fs::path kBundle = FRINGELUX_OFX_BUNDLE;
const fs::path kBinary = kBundle / "Contents" / "Linux-x86-64" / "Fringelux.ofx";

// What the dynamic section and symbol table of a 64-bit ELF shared object say.
struct DynamicInfo {
    std::set<std::string> exported;  // defined, global or weak, default or protected visibility
    std::vector<std::string> needed;
    // Stays empty when the file has no DT_RUNPATH entry.
    std::string runpath;
    // Just the presence of the older DT_RPATH tag is recorded, since the test accepts no value for
    // it.
    bool hasRpath = false;
};

// Copies with memcpy because an offset in the file need not be aligned for T, which must be
// trivially copyable. A read that would end past the data gives a zeroed T, so a 10-byte file
// yields an all-zero ELF header.
template <class T>
T at(const std::string& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    }
    return value;
}

// Goes from the ELF header to the section headers, then walks the dynamic symbol table and the
// dynamic section. Both store names as offsets into a string table, which the section's sh_link
// field identifies by index.
DynamicInfo readDynamic(const fs::path& file) {
    const std::string bytes = testsupport::readFile(file);
    DynamicInfo info;
    const auto header = at<Elf64_Ehdr>(bytes, 0);
    // The failure is recorded without ending the test, and the caller gets an empty DynamicInfo.
    if (bytes.size() < sizeof header || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        ADD_FAILURE() << file << " is not a 64-bit ELF file";
        return info;
    }
    std::vector<Elf64_Shdr> sections;
    // The step between headers is the size the file states, not sizeof.
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        sections.push_back(at<Elf64_Shdr>(bytes, header.e_shoff + i * header.e_shentsize));
    }
    // Names in a string table end with a NUL, so building the string from a pointer stops at the
    // right place.
    auto text = [&](const Elf64_Shdr& strings, std::size_t offset) {
        return std::string(bytes.c_str() + strings.sh_offset + offset);
    };
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type == SHT_DYNSYM) {
            const Elf64_Shdr& strings = sections.at(section.sh_link);
            // The condition admits whole entries only: with 24-byte symbols, a section of 48 bytes
            // gives offsets 0 and 24.
            for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= section.sh_size; off += sizeof(Elf64_Sym)) {
                const auto symbol = at<Elf64_Sym>(bytes, section.sh_offset + off);
                const unsigned binding = ELF64_ST_BIND(symbol.st_info);
                const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
                // SHN_UNDEF marks symbols the module imports, which must not count as exports.
                // Hidden and internal ones cannot be reached by other modules, and name offset 0
                // means no name.
                if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK) &&
                    (visibility == STV_DEFAULT || visibility == STV_PROTECTED) && symbol.st_name != 0) {
                    info.exported.insert(text(strings, symbol.st_name));
                }
            }
        }
        if (section.sh_type == SHT_DYNAMIC) {
            const Elf64_Shdr& strings = sections.at(section.sh_link);
            // DT_NULL entries at the end match none of the tags below, so the loop needs no
            // special stop.
            for (std::size_t off = 0; off + sizeof(Elf64_Dyn) <= section.sh_size; off += sizeof(Elf64_Dyn)) {
                const auto entry = at<Elf64_Dyn>(bytes, section.sh_offset + off);
                if (entry.d_tag == DT_NEEDED) {
                    info.needed.push_back(text(strings, entry.d_un.d_val));
                } else if (entry.d_tag == DT_RUNPATH) {
                    info.runpath = text(strings, entry.d_un.d_val);
                } else if (entry.d_tag == DT_RPATH) {
                    info.hasRpath = true;
                }
            }
        }
    }
    return info;
}

TEST(OfxBundle, has_the_standard_layout) {
    EXPECT_TRUE(fs::is_directory(kBundle / "Contents" / "Linux-x86-64"));
    EXPECT_TRUE(fs::is_regular_file(kBinary));
    EXPECT_TRUE(fs::is_regular_file(kBundle / "Contents" / "Linux-x86-64" / "libwebgpu_wrapper.so"));
    EXPECT_TRUE(fs::is_regular_file(kBundle / "Contents" / "Resources" / "com.qov.fringelux.png"));
}

// Comparing whole sets catches a leaked extra symbol as well as a missing entry point.
TEST(OfxBundle, exports_only_the_openfx_entry_points) {
    const DynamicInfo info = readDynamic(kBinary);
    EXPECT_EQ(info.exported, (std::set<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin"}));
}

// The dynamic loader replaces $ORIGIN with the folder of the module itself, where the layout test
// expects the library. The file holds the unexpanded text, so that is what is compared.
TEST(OfxBundle, finds_dawn_beside_itself) {
    const DynamicInfo info = readDynamic(kBinary);
    EXPECT_EQ(info.runpath, "$ORIGIN");
    EXPECT_FALSE(info.hasRpath);
    EXPECT_NE(std::find(info.needed.begin(), info.needed.end(), "libwebgpu_wrapper.so"), info.needed.end());
}

TEST(OfxBundle, icon_is_a_rgba_png_named_after_the_plugin) {
    const std::string png =
        testsupport::readFile(kBundle / "Contents" / "Resources" / "com.qov.fringelux.png");
    // A PNG starts with an 8-byte signature and the IHDR chunk: 4 bytes of length, 4 of type, 13
    // of data and 4 of checksum, 33 in all. The assertion protects the indexing below.
    ASSERT_GE(png.size(), 33U);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // PNG stores integers with the high byte first, so 00 00 01 00 reads as 256. Going through
    // unsigned char keeps bytes from 0x80 up from being sign-extended where char is signed.
    auto be32 = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_GE(be32(16), 128U);  // width
    EXPECT_GE(be32(20), 128U);  // height
    EXPECT_EQ(png[24], 8);      // bits per channel
    EXPECT_EQ(png[25], 6);      // colour type: RGBA
}

}  // namespace
