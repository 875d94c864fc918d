// Stack capture on Windows with the debug-help library: a StackWalk64 walk from the calling
// thread's own register context, each frame named by SymFromAddr and, where line information
// exists, placed by SymGetLineFromAddr64.
//
// The symbol handler is process-wide and its functions must not run on two threads at once.
// Each capture opens it, walks and closes it again (SymCleanup), so no capture leaves it open;
// callers serialise captures (the analytics facade's lock does). A closed handler is what the
// crash filter then finds: its frames take the address-only form.
#include <windows.h>
// The debug-help declarations need windows.h first.
#include <dbghelp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Stacktrace.h"

namespace PostHog::Stacktrace {
namespace {

constexpr DWORD kSymbolOptions = SYMOPT_UNDNAME | SYMOPT_LOAD_LINES;  // 0x12
constexpr DWORD kSymbolStructSize = 88;
constexpr DWORD kSymbolNameRoom = 2000;
constexpr DWORD kLineStructSize = 40;
static_assert(sizeof(SYMBOL_INFO) == kSymbolStructSize, "SYMBOL_INFO as the debug-help library declares it");
static_assert(sizeof(IMAGEHLP_LINE64) == kLineStructSize,
              "IMAGEHLP_LINE64 as the debug-help library declares it");

std::string hexAddress(DWORD64 address) {
    char text[2 + 16 + 1];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
    return text;
}

// A symbol record with room for a long name, aligned as SYMBOL_INFO needs.
struct SymbolRecord {
    alignas(SYMBOL_INFO) std::array<char, offsetof(SYMBOL_INFO, Name) + kSymbolNameRoom + 1> bytes{};
    SYMBOL_INFO* info() { return reinterpret_cast<SYMBOL_INFO*>(bytes.data()); }
};

// Opens the process's symbol handler for one capture and closes it on every way out.
class SymbolSession {
public:
    SymbolSession() : process_(::GetCurrentProcess()) {
        // Modules are opened with deferred loading, so their symbols are read on the first
        // look-up, under the capture's own options (with line information). Opened eagerly
        // under the handler's defaults they would come without lines.
        ::SymSetOptions(kSymbolOptions | SYMOPT_DEFERRED_LOADS);
        ::SymInitialize(process_, nullptr, TRUE);
        ::SymSetOptions(kSymbolOptions);
    }
    ~SymbolSession() { ::SymCleanup(process_); }
    SymbolSession(const SymbolSession&) = delete;
    SymbolSession& operator=(const SymbolSession&) = delete;

    HANDLE process() const { return process_; }

private:
    HANDLE process_;
};

Frame resolveWithSession(HANDLE process, DWORD64 address, const std::string& inAppHint) {
    Frame frame;
    auto record = std::make_unique<SymbolRecord>();
    SYMBOL_INFO* symbol = record->info();
    symbol->SizeOfStruct = kSymbolStructSize;
    symbol->MaxNameLen = kSymbolNameRoom;
    DWORD64 displacement = 0;
    if (::SymFromAddr(process, address, &displacement, symbol) != FALSE) {
        frame.function.assign(symbol->Name, std::min<std::size_t>(symbol->NameLen, kSymbolNameRoom));
        IMAGEHLP_LINE64 line{};
        line.SizeOfStruct = kLineStructSize;
        DWORD lineDisplacement = 0;
        if (::SymGetLineFromAddr64(process, address, &lineDisplacement, &line) != FALSE &&
            line.FileName != nullptr) {
            frame.filename = line.FileName;
            frame.lineno = static_cast<std::int32_t>(line.LineNumber);
        }
    } else {
        frame.function = hexAddress(address);
    }
    // Unlike the POSIX form, the rule also judges frames whose symbol is unknown.
    if (!inAppHint.empty()) {
        frame.in_app = frame.filename.find(inAppHint) != std::string::npos ||
                       frame.function.find(inAppHint) != std::string::npos;
    }
    return frame;
}

}  // namespace

namespace detail {

Frame resolveFrame(const void* address, const std::string& inAppHint) {
    const SymbolSession session;
    return resolveWithSession(session.process(), reinterpret_cast<DWORD64>(address), inAppHint);
}

}  // namespace detail

[[gnu::noinline]] std::vector<Frame> captureStructured(int maxFrames, int skip,
                                                       const std::string& inAppHint) {
    if (static_cast<long long>(maxFrames) + skip < 0) {
        throw std::length_error("stack capture: maxFrames + skip is negative");
    }
    std::vector<Frame> frames;
    const SymbolSession session;
    const HANDLE thread = ::GetCurrentThread();

    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    ::RtlCaptureContext(&context);
    STACKFRAME64 record{};
    record.AddrPC.Offset = context.Rip;
    record.AddrPC.Mode = AddrModeFlat;
    record.AddrFrame.Offset = context.Rbp;
    record.AddrFrame.Mode = AddrModeFlat;
    record.AddrStack.Offset = context.Rsp;
    record.AddrStack.Mode = AddrModeFlat;

    const auto step = [&] {
        return ::StackWalk64(IMAGE_FILE_MACHINE_AMD64, session.process(), thread, &record, &context, nullptr,
                             ::SymFunctionTableAccess64, ::SymGetModuleBase64, nullptr) != FALSE;
    };
    for (int index = 0; step(); ++index) {
        if (index < skip) {
            continue;
        }
        if (frames.size() >= static_cast<std::size_t>(std::max(maxFrames, 0))) {
            break;
        }
        frames.push_back(resolveWithSession(session.process(), record.AddrPC.Offset, inAppHint));
    }
    return frames;
}

// The text form is not used by the plug-in; on Windows it lists the walked frames by name.
std::string capture(int maxFrames, int skip) {
    const std::vector<Frame> frames = captureStructured(maxFrames, skip + 1, "");
    if (frames.empty()) {
        return "(no stack trace available)";
    }
    std::string text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        text += "#" + std::to_string(i) + "  " + frames[i].function + "\n";
    }
    return text;
}

}  // namespace PostHog::Stacktrace
