// Fringelux.aex under Wine: what the module exports and carries, and the After Effects main path
// in the AE test host (registration, the property list read from the resource, global set-up with
// the engine on SwiftShader, parameter set-up, the About text, set-down with nothing left behind).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AeHost.h"
#include "ModuleAccess.h"
#include "OpenerRecord.h"
#include "PluginPage.h"
#include "PropertyListReader.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModuleFolder = FRINGELUX_AEX_FOLDER;

// A file that cannot be opened gives an empty string, not an error. Binary mode matters on
// Windows, where text mode would turn CR LF into LF and stop at a 0x1A byte, so the comparison
// with resource bytes would fail.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loaded module (a plain LoadLibrary, as hosts do), freed at the end of the test.
struct LoadedModule {
    // The initializer runs the load during construction, with a full path so the DLL search order
    // does not choose the file. A failed load leaves the handle null, so each test asserts on it
    // before use.
    HMODULE handle = ::LoadLibraryW(fs::absolute(kModuleFolder / "Fringelux.aex").wstring().c_str());
    ~LoadedModule() {
        if (handle != nullptr) {
            ::FreeLibrary(handle);
        }
    }
};

// Walks the export table of the mapped image. An HMODULE from a plain load is the image's base
// address, and the table's offsets are relative to it, so each pointer is base plus offset.
std::vector<std::string> exportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The 64-bit header type is required: the data directories lie at another offset in a 32-bit
    // image.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // Zero means the image has no export table; going on would read the DOS header as an export
    // directory.
    if (entry.VirtualAddress == 0) {
        return {};
    }
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    std::vector<std::string> result;
    for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
        result.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    }
    // The address table also counts functions without a name, which the loop above cannot see.
    // With two names and three functions this check fails, though the list still looks right.
    EXPECT_EQ(directory->NumberOfFunctions, directory->NumberOfNames) << "exports by ordinal only";
    std::sort(result.begin(), result.end());
    return result;
}

// Returns a copy of the resource, so the text outlives the module, or an empty string if any step
// fails. FindResourceExA takes the type before the name, the reverse of FindResourceA.
std::string resourceBytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    const HRSRC resource = ::FindResourceExA(module, type, name, language);
    const HGLOBAL loaded = resource != nullptr ? ::LoadResource(module, resource) : nullptr;
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    return bytes == nullptr
               ? std::string()
               : std::string(static_cast<const char*>(bytes), ::SizeofResource(module, resource));
}

TEST(WindowsAeModule, exports_exactly_the_two_entry_points_undecorated) {
    const LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << ::GetLastError();
    // Compares the whole sorted list, so an additional export fails as surely as a missing or
    // decorated one.
    EXPECT_EQ(exportedNames(module.handle),
              (std::vector<std::string>{"EffectMain", "PluginDataEntryFunction"}));
    EXPECT_TRUE(fs::exists(kModuleFolder / "webgpu_wrapper.dll"));
}

TEST(WindowsAeModule, carries_the_property_list_and_the_about_png_as_resources) {
    const LoadedModule module;
    ASSERT_NE(module.handle, nullptr);
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    // Primary language 9 and sublanguage 1 give (1 << 10) | 9 = 1033.
    ASSERT_EQ(english, 1033);
    const std::string pipl = resourceBytes(module.handle, "PiPL", MAKEINTRESOURCEA(16000), english);
    EXPECT_EQ(pipl, fileBytes(FRINGELUX_AE_PIPL_FILE));  // the same bytes as the bundle's file
    // Both helpers return an empty string on failure, and two of those would compare equal; the
    // fixed size rules that out.
    EXPECT_EQ(pipl.size(), 282U);
    const std::string png =
        resourceBytes(module.handle, MAKEINTRESOURCEA(255), MAKEINTRESOURCEA(254), english);
    EXPECT_EQ(png, fileBytes(FRINGELUX_AE_ABOUT_FILE));
}

TEST(WindowsAeModule, runs_the_main_path_in_the_test_host) {
    aehost::Host host(aehost::App::AfterEffects);
    host.load(kModuleFolder);
    const auto properties = host.propertyList();
    EXPECT_EQ(properties.size(), 12U);
    EXPECT_TRUE(aehost::checkPropertyList(properties).empty());

    ASSERT_EQ(host.registerPlugin(), 0);
    EXPECT_EQ(host.registration().name, "Fringelux");
    EXPECT_EQ(host.registration().entryPoint, "EffectMain");

    ASSERT_EQ(host.command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host.command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_EQ(host.interaction().addedParams().size(), 8U);
    // Clears the message so that the text checked below can only come from the About command.
    host.outData().return_msg[0] = '\0';
    ASSERT_EQ(host.command(PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_NE(std::string(host.outData().return_msg).find("GPU: SwiftShader Device (Subzero) [Vulkan]"),
              std::string::npos)
        << host.outData().return_msg;
    ASSERT_EQ(host.command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_TRUE(host.setdownReport().empty());
}

TEST(WindowsAeModule, the_browse_button_opens_the_plugin_page_through_the_shell_once) {
    const testsupport::OpenerRecord opener;
    aehost::Host host(aehost::App::AfterEffects);
    host.load(kModuleFolder);
    ASSERT_EQ(host.registerPlugin(), 0);
    ASSERT_EQ(host.command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host.command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);

    // Slot 0 is the input layer, which the plug-in does not add itself; its 8 parameters bring the
    // total to 9, the same number given to the host below.
    std::vector<PF_ParamDef> defs(9);
    defs[0].param_type = PF_Param_LAYER;
    for (const auto& p : host.interaction().addedParams()) {
        defs[static_cast<std::size_t>(p.index)] = p.def();
    }
    // These pointers refer to the elements of defs, which must not grow or be reassigned from here
    // until the command returns.
    std::vector<PF_ParamDef*> params;
    for (auto& def : defs) {
        params.push_back(&def);
    }
    host.inData().num_params = 9;
    PF_UserChangedParamExtra extra{2};  // the browse button
    ASSERT_EQ(host.command(PF_Cmd_USER_CHANGED_PARAM, &extra, params.data()), PF_Err_NONE);
    // The text must equal one address and one newline, so a second address in it fails the test.
    EXPECT_EQ(opener.waitFor(1), std::string(fringelux::kPluginPageAddress) + "\n");
    ASSERT_EQ(host.command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
}

}  // namespace
