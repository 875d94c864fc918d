// The built module and its bundle as a host finds them: exactly two exports, Dawn beside the
// module through RUNPATH $ORIGIN, the resources, the property list, and the registration values.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "AeTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The exit status is dropped, so a tool that is missing or fails shows up as absent text in the
// checks that follow.
std::string run(const std::string& command) {
    return aetest::runCommand(command).output;
}

fs::path modulePath(const fs::path& bundle) {
    return bundle / "Contents" / "Linux-x86-64" / "Fringelux.so";
}

TEST(Module, exports_exactly_its_two_entry_points) {
    for (const fs::path& bundle : {aetest::shippedBundle(), aetest::testBundle()}) {
        // Each line for a defined symbol has three columns, address, type and name, which is what
        // the loop below reads. Undefined symbols have no address and would shift the columns,
        // hence --defined-only.
        std::istringstream lines(run("nm -D --defined-only '" + modulePath(bundle).string() + "'"));
        std::set<std::string> names;
        std::string address;
        std::string type;
        std::string name;
        while (lines >> address >> type >> name) {
            names.insert(name);
        }
        // Comparing whole sets fails on an extra export as well as on a missing one, and the order
        // of the symbols does not matter.
        EXPECT_EQ(names, (std::set<std::string>{"EffectMain", "PluginDataEntryFunction"})) << bundle;
    }
}

TEST(Module, finds_dawn_beside_itself_through_its_runpath) {
    const fs::path bundle = aetest::shippedBundle();
    EXPECT_TRUE(fs::exists(bundle / "Contents" / "Linux-x86-64" / "libwebgpu_wrapper.so"));
    const std::string dynamic = run("readelf -d '" + modulePath(bundle).string() + "'");
    EXPECT_NE(dynamic.find("(RUNPATH)            Library runpath: [$ORIGIN]"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("Shared library: [libwebgpu_wrapper.so]"), std::string::npos);
}

TEST(Module, bundle_carries_the_about_image_and_the_property_list) {
    const fs::path resources = aetest::shippedBundle() / "Contents" / "Resources";
    const std::string png = testsupport::readFile(resources / "about_image.png");
    // The 8-byte signature and the complete IHDR chunk take 8 + 4 + 4 + 13 + 4 = 33 bytes, so the
    // fixed offsets read below, up to 25, are in range.
    ASSERT_GT(png.size(), 33U);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // PNG stores numbers high byte first: 00 00 00 FA gives 250. The cast to uint8_t comes first
    // because a plain char may be signed, and 0xFA would then widen to a negative value.
    const auto be32 = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 3]));
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 250U);
    EXPECT_EQ(be32(20), 70U);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA
    EXPECT_EQ(testsupport::readFile(resources / "Fringelux.pipl").size(), 282U);
}

TEST(Module, property_list_holds_the_twelve_properties_in_order) {
    aehost::Host host;
    host.load(aetest::shippedBundle());
    const auto properties = host.propertyList();
    EXPECT_TRUE(aehost::checkPropertyList(properties).empty());
    ASSERT_EQ(properties.size(), 12U);
    const char* keys[] = {"kind", "name", "catg", "8664", "ePVR", "eSVR",
                          "eVER", "eINF", "eGLO", "eGL2", "eMNA", "aeFL"};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(properties[i].keyText(), keys[i]);
    }
    // The name is stored after a length byte, 0x12 = 18 characters, which makes 19 bytes to
    // compare. The literal is split because A and D are hex digits and would otherwise be read as
    // part of the \x12 escape.
    EXPECT_EQ(properties[10].data.substr(0, 19),
              "\x12"
              "ADBE VQR_Fringelux");
}

TEST(Module, property_list_reader_refuses_a_damaged_list) {
    const std::string good =
        testsupport::readFile(aetest::shippedBundle() / "Contents" / "Resources" / "Fringelux.pipl");
    // A list cut short, one with a byte too many and an empty one are all refused, so the reader
    // must use up its input exactly.
    EXPECT_THROW(aehost::parsePropertyList(good.substr(0, good.size() - 3)), std::runtime_error);
    EXPECT_THROW(aehost::parsePropertyList(good + "x"), std::runtime_error);
    EXPECT_THROW(aehost::parsePropertyList(""), std::runtime_error);
    std::string huge = good;
    // Only the lowest and highest bytes of the length change. Read low byte first, the value is at
    // least 0x7F0000FF: still positive, so a test for negative lengths alone would miss it, and
    // far beyond the 282-byte file.
    huge[10 + 12] = '\xff';  // the first property's length runs past the end
    huge[10 + 15] = '\x7f';
    EXPECT_THROW(aehost::parsePropertyList(huge), std::runtime_error);
    std::string changed = good;
    // The data begins 16 bytes into the property, after its header. The list stays well formed, so
    // parsing succeeds and only the comparison reports the change, counting properties from 1.
    changed[146 + 16] = '\x02';  // eVER data: version word 0x0009B002
    EXPECT_EQ(aehost::checkPropertyList(aehost::parsePropertyList(changed)),
              std::vector<std::string>{"property 7 (eVER): data differs"});
}

TEST(Module, registers_with_the_effect_values) {
    aehost::Host host;
    host.load(aetest::testBundle());
    EXPECT_EQ(host.registerPlugin(), A_Err_NONE);
    const auto& r = host.registration();
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.name, "Fringelux");
    EXPECT_EQ(r.matchName, "ADBE VQR_Fringelux");
    EXPECT_EQ(r.category, "Qov");
    EXPECT_EQ(r.entryPoint, "EffectMain");
    EXPECT_EQ(r.kind, 0x65464B54);
    EXPECT_EQ(r.apiMajor, 13);
    EXPECT_EQ(r.apiMinor, 28);
    EXPECT_EQ(r.reservedInfo, 8);
    // The log file would appear as soon as the module logged under its own name, so its absence
    // shows that registration did not start that work.
    EXPECT_FALSE(fs::exists(aetest::logFile()));  // registration does nothing else
}

}  // namespace
