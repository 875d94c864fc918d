// A stand-in Windows host that loads the stand-in plug-in DLL and then fails the way the first
// argument names.
//
//   crash_host_win <mode> <folder> [marker-file]
//
//   plugin-fault            access violation inside the plug-in
//   host-fault              access violation in the host's own code
//   unload-host-fault       the host frees the plug-in DLL, then faults in its own code
//   host-filter             the host registers its own unhandled-exception filter before it
//                           loads the plug-in, then the plug-in faults; the host's filter writes
//                           the marker file (noting whether the report was already there) and
//                           ends the process with exit code 0x0E11
//   terminate-none|terminate-exception|terminate-int   std::terminate inside the plug-in
//   exit                    install and return 0
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using InstallFn = void (*)(const char*);
using FaultFn = void (*)();
using TerminateFn = void (*)(const char*);

std::string g_folder;
std::string g_marker;

__attribute__((noinline)) void hostFault() {
    static volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

LONG WINAPI hostFilter(EXCEPTION_POINTERS* info) {
    const std::string report = g_folder + "\\pending_crash.txt";
    const bool present = ::GetFileAttributesA(report.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (FILE* out = std::fopen(g_marker.c_str(), "wb")) {
        std::fprintf(out, "host filter ran for 0x%08lX, report %s\n",
                     static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                     present ? "present" : "missing");
        std::fclose(out);
    }
    ::ExitProcess(0x0E11);
}

template <typename Fn>
Fn entry(HMODULE plugin, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(plugin, name)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_host_win <mode> <folder> [marker-file]\n");
        return 2;
    }
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const std::string mode = argv[1];
    g_folder = argv[2];
    g_marker = argc > 3 ? argv[3] : "";
    if (mode == "host-filter") {
        ::SetUnhandledExceptionFilter(hostFilter);
    }
    const HMODULE plugin = ::LoadLibraryA("crash_plugin_win.dll");
    if (plugin == nullptr) {
        std::fprintf(stderr, "crash_host_win: crash_plugin_win.dll not loaded\n");
        return 4;
    }
    entry<InstallFn>(plugin, "crashplugin_install")(g_folder.c_str());
    if (mode == "plugin-fault" || mode == "host-filter") {
        entry<FaultFn>(plugin, "crashplugin_fault")();
    } else if (mode == "host-fault") {
        hostFault();
    } else if (mode == "unload-host-fault") {
        ::FreeLibrary(plugin);
        if (::GetModuleHandleA("crash_plugin_win.dll") == nullptr) {
            std::fprintf(stderr, "crash_host_win: the plug-in was unloaded\n");
            return 5;
        }
        hostFault();
    } else if (mode.rfind("terminate-", 0) == 0) {
        entry<TerminateFn>(plugin, "crashplugin_terminate")(mode.substr(10).c_str());
    } else if (mode == "exit") {
        return 0;
    }
    return 3;
}
