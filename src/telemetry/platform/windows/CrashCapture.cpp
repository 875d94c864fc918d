// Crash capture on Windows: `install` and the top-level exception filter.
//
// Design notes. The filter runs on the thread whose exception nobody handled, possibly with
// a corrupt heap or with a lock of the host held by that very thread. It therefore builds
// the report in the static buffer with stack buffers for numbers, allocates only the one
// symbol record the debug-help library needs, and writes with CreateFileA / WriteFile.
//
// Several threads may fail at once. The first to enter owns the report; any other thread
// writes nothing, waits a bounded time and then goes on to the host's filter, so exactly one
// report is written. An exception raised inside our own filter reaches the filter again on
// the same thread and goes straight on as well.
//
// The host keeps its own crash handling: the filter registered before ours is kept and,
// once the report is on disk, it decides (its result is ours). Without one the search
// continues and the system's handling follows.
#include <windows.h>
// The debug-help and process-status declarations need windows.h first.
#include <dbghelp.h>

#include <cstdlib>
#include <ctime>
#include <exception>

#include "CrashHandler.h"
#include "CrashPlatform.h"
#include "ExceptionReport.h"

namespace PostHog::CrashHandler {

namespace Internal {

ExceptionFilter g_previousFilter = nullptr;

namespace {

constexpr DWORD kSymbolOptions = SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES;  // 0x16
constexpr std::size_t kSymbolStructSize = 88;
constexpr std::size_t kSymbolNameRoom = 255;
constexpr std::size_t kSymbolRecordSize = 344;  // the structure and room for the name
constexpr DWORD kLineStructSize = 40;
static_assert(sizeof(SYMBOL_INFO) == kSymbolStructSize, "SYMBOL_INFO as the debug-help library declares it");
static_assert(sizeof(IMAGEHLP_LINE64) == kLineStructSize,
              "IMAGEHLP_LINE64 as the debug-help library declares it");
static_assert(kSymbolRecordSize >= offsetof(SYMBOL_INFO, Name) + kSymbolNameRoom + 1);

// How long a second failing thread waits for the first report before going on.
constexpr DWORD kWaitMilliseconds = 3000;

// The one symbol record and line record of a report, and the process they look into.
struct SymbolRoom {
    HANDLE process = nullptr;
    SYMBOL_INFO* symbol = nullptr;
    IMAGEHLP_LINE64 line{};
};

bool symbolizeWithDebugHelp(std::uintptr_t address, FrameSymbol& out, void* context) {
    auto* room = static_cast<SymbolRoom*>(context);
    if (room->symbol == nullptr) {
        return false;
    }
    room->symbol->SizeOfStruct = kSymbolStructSize;
    room->symbol->MaxNameLen = kSymbolNameRoom;
    DWORD64 displacement = 0;
    if (::SymFromAddr(room->process, address, &displacement, room->symbol) == FALSE) {
        return false;
    }
    out.name = room->symbol->Name;
    room->line = IMAGEHLP_LINE64{};
    room->line.SizeOfStruct = kLineStructSize;
    DWORD lineDisplacement = 0;
    if (::SymGetLineFromAddr64(room->process, address, &lineDisplacement, &room->line) != FALSE &&
        room->line.FileName != nullptr) {
        out.file = room->line.FileName;
        out.line = room->line.LineNumber;
    }
    return true;
}

long passOn(_EXCEPTION_POINTERS* info) {
    if (g_previousFilter != nullptr) {
        return g_previousFilter(info);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void writeReport(const char* text, std::size_t length) {
    if (g_crashFilePath[0] == '\0') {
        return;
    }
    const HANDLE file = ::CreateFileA(g_crashFilePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    ::CloseHandle(file);
}

}  // namespace

long __stdcall unhandledExceptionFilter(_EXCEPTION_POINTERS* info) {
    const long self = currentThreadNumber();
    long expected = 0;
    if (!g_reportOwner.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            ::Sleep(kWaitMilliseconds);
        }
        return passOn(info);
    }

    std::uint32_t code = 0;
    std::uintptr_t address = 0;
    if (info != nullptr && info->ExceptionRecord != nullptr) {
        code = info->ExceptionRecord->ExceptionCode;
        address = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    }

    void* frames[kExceptionMaxFrames];
    const USHORT frameCount = ::RtlCaptureStackBackTrace(0, kExceptionMaxFrames, frames, nullptr);
    std::uintptr_t addresses[kExceptionMaxFrames];
    for (USHORT i = 0; i < frameCount; ++i) {
        addresses[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
    }

    SymbolRoom room;
    room.process = ::GetCurrentProcess();
    room.symbol = static_cast<SYMBOL_INFO*>(std::calloc(1, kSymbolRecordSize));
    const std::size_t length = formatExceptionReport(g_crashBuffer, kCrashBufferSize, code, address,
                                                     static_cast<long long>(std::time(nullptr)), addresses,
                                                     frameCount, symbolizeWithDebugHelp, &room);
    std::free(room.symbol);

    writeReport(g_crashBuffer, length);
    // The owner word stays taken: one report per process, and a second exception on this
    // thread (inside the host's filter, say) must not overwrite this one.
    return passOn(info);
}

}  // namespace Internal

bool install(const std::string& folder) {
    using namespace Internal;
    if (g_installed) {
        return true;
    }
    ::CreateDirectoryA(folder.c_str(), nullptr);

    const std::string path = folder + "\\pending_crash.txt";
    const std::size_t copied = path.copy(g_crashFilePath, kPathCapacity - 1);
    g_crashFilePath[copied] = '\0';

    // GetModuleFileNameA cuts a longer path to the buffer; 0 means it failed.
    const DWORD execLength = ::GetModuleFileNameA(nullptr, g_execPath, static_cast<DWORD>(kPathCapacity));
    g_execPath[execLength < kPathCapacity ? execLength : kPathCapacity - 1] = '\0';

    // The image that holds this code; without it, the executable's base and an unknown size,
    // so every report of this process counts as ours on the next start.
    findModuleBounds(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&install)), g_loadAddress,
                     g_moduleSize);
    if (g_loadAddress == 0) {
        g_loadAddress = reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr));
        g_moduleSize = 0;
    }

    // The filter and the terminate handler stay registered for the life of the process, so the
    // code they run must stay mapped too: a host that unloads the plug-in (an OpenFX host after
    // scanning, say) would otherwise jump into freed memory at its next unhandled exception.
    HMODULE pinned = nullptr;
    ::GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
        reinterpret_cast<LPCSTR>(reinterpret_cast<std::uintptr_t>(&unhandledExceptionFilter)), &pinned);

    ::SymSetOptions(kSymbolOptions);
    ::SymInitialize(::GetCurrentProcess(), nullptr, TRUE);

    g_previousFilter = ::SetUnhandledExceptionFilter(unhandledExceptionFilter);
    installTerminateHandler();

    g_installed = true;
    return true;
}

}  // namespace PostHog::CrashHandler
