// The Windows form. webgpu_wrapper.dll is delay-loaded (cmake/FringeluxDawn.cmake): the plug-in
// loads without it, because hosts load plug-ins with a plain LoadLibrary, whose search for a
// module's imports skips the module's own folder, where the DLL is installed. Here it is loaded by
// its full path beside the module that holds this code and handed to the delay-load helper
// through the helper's notification hook. Then every import of it is bound at once, so that a DLL
// that lacks a function is refused here rather than failing in the middle of a frame; the failure
// hook answers a missing function with a stub that returns zero, so the helper never raises its
// delay-load exception into the host. Nothing calls a WebGPU function before this succeeded.
// Everything here runs under the engine's initialisation lock.
#include <windows.h>

#include <delayimp.h>  // after windows.h, whose types it uses

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Logger.h"
#include "webgpu_library.h"

// The helper of the delay-import thunks (the MinGW runtime's; delayimp.h does not declare it), the
// descriptor dlltool wrote for the DLL (named after its library file) and this module's image.
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* entry);
extern "C" const ImgDelayDescr __DELAY_IMPORT_DESCRIPTOR_libwebgpu_wrapper_delay_a;
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace qv::gpu::detail {
namespace {

constexpr const char* kLibraryName = "webgpu_wrapper.dll";

enum class State { NotLoaded, Usable, Incomplete };
State g_state = State::NotLoaded;
HMODULE g_library = nullptr;
std::vector<std::string> g_missing;  // functions the DLL lacked while its imports were bound

INT_PTR WINAPI missingFunction() {
    return 0;
}

FARPROC WINAPI onDelayLoadNotice(unsigned notice, PDelayLoadInfo info) {
    if (notice == dliNotePreLoadLibrary && g_library != nullptr && info->szDll != nullptr &&
        ::_stricmp(info->szDll, kLibraryName) == 0) {
        return std::bit_cast<FARPROC>(g_library);
    }
    return nullptr;  // the helper goes on as it would without a hook
}

FARPROC WINAPI onDelayLoadFailure(unsigned notice, PDelayLoadInfo info) {
    if (notice == dliFailGetProc) {
        g_missing.push_back(info->dlp.fImportByName != 0 ? std::string(info->dlp.szProcName)
                                                         : "#" + std::to_string(info->dlp.dwOrdinal));
        return &missingFunction;
    }
    return nullptr;
}

HMODULE thisModule() {
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::filesystem::path moduleFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(thisModule(), name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);  // cut short: a long path
    }
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// Binds every import of the DLL now, through the helper the thunks would call.
void bindAllImports() {
    const ImgDelayDescr& descriptor = __DELAY_IMPORT_DESCRIPTOR_libwebgpu_wrapper_delay_a;
    auto* base = reinterpret_cast<unsigned char*>(&__ImageBase);
    auto* entries = reinterpret_cast<FARPROC*>(base + descriptor.rvaIAT);
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor.rvaINT);
    for (std::size_t i = 0; names[i].u1.AddressOfData != 0; ++i) {
        __delayLoadHelper2(&descriptor, &entries[i]);
    }
}

}  // namespace

bool loadWebGpuLibrary() {
    const std::filesystem::path file = moduleFolder() / kLibraryName;
    if (g_state == State::NotLoaded) {
        // No system dialog about a missing or damaged file: the host gets a failed start instead.
        DWORD previousMode = 0;
        const BOOL modeSet =
            ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
        g_library = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        const DWORD error = ::GetLastError();
        if (modeSet != 0) {
            ::SetThreadErrorMode(previousMode, nullptr);
        }
        if (g_library == nullptr) {
            logger::log(logger::lvl::warn)
                << "[Engine] Could not load the WebGPU library " << utf8(file) << ": error " << error;
            return false;
        }
        __pfnDliNotifyHook2 = &onDelayLoadNotice;
        __pfnDliFailureHook2 = &onDelayLoadFailure;
        bindAllImports();
        // Bound entries cannot be taken back: a DLL that lacked a function stays refused.
        g_state = g_missing.empty() ? State::Usable : State::Incomplete;
    }
    if (g_state == State::Incomplete) {
        logger::log(logger::lvl::warn)
            << "[Engine] The WebGPU library " << utf8(file) << " lacks " << g_missing.size()
            << " of its functions, the first " << g_missing.front();
        return false;
    }
    return true;
}

}  // namespace qv::gpu::detail
