// Crash capture with POSIX signals: `install` and the signal handler. The statics and the
// terminate handler are shared with the Windows capture (CrashStatics.cpp, TerminateHandler.cpp).
//
// Design notes for signal context. The signal handler runs on a thread that has just
// faulted, maybe inside malloc or while holding a lock of the host. It therefore must not:
//   - allocate (the heap may be corrupt or its lock held by this very thread),
//   - take any lock, or use stdio or iostreams (they lock and allocate),
//   - call anything that is not async-signal-safe.
// It uses only the statics below, fixed-size stack buffers, an atomic owner word and the
// calls time, gettid, backtrace (warmed up in `install`, so it never loads libgcc there),
// open, write, close, nanosleep, sigaction, sigprocmask, signal and raise.
//
// The host's own handlers keep working: `install` keeps the actions and the terminate handler
// that were in place before it, and once the report is written the signal goes on to the
// previous action (called directly, with or without SA_SIGINFO as it was installed, which is
// what a host that saves the user's work on a crash relies on) and the terminate handler to
// the previous one. An ignored or default previous action gets the default action's ending.
//
// Several threads may crash at once. The first to enter owns the report and writes it;
// any other thread that enters meanwhile writes nothing, sleeps a bounded time and then
// takes its signal's default action, so exactly one report is written and the process
// always ends. The handler is installed without SA_RESETHAND for this reason: a reset on
// entry would let a second fault kill the process while the first report is half written.
// Each handler restores the default action itself before re-raising.
#include "CrashHandler.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "CrashPlatform.h"
#include "ReportFormat.h"

namespace PostHog::CrashHandler {

namespace Internal {

namespace {

constexpr int kMaxFrames = 32;
constexpr std::size_t kFrameReserve = 65;  // free bytes needed to begin another frame line
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// How long a second crashing thread waits for the first report before giving up.
constexpr int kWaitSteps = 300;
constexpr long kWaitStepNanos = 10'000'000;  // 10 ms, so 3 s in all

// What was in place before `install`, in the order of kCrashSignals; written only by `install`.
struct sigaction g_previousActions[std::size(kCrashSignals)] = {};

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGABRT:
            return "SIGABRT";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        default:
            return "UNKNOWN";
    }
}

// Restores the default action and raises the signal again. The signal is blocked while its
// handler runs, so it is delivered when the handler returns (a hardware fault also repeats
// when the faulting instruction runs again).
void takeDefaultAction(int signal) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

const struct sigaction* previousAction(int signal) {
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
        if (kCrashSignals[i] == signal) {
            return &g_previousActions[i];
        }
    }
    return nullptr;
}

// Hands the signal to the action that was in place before `install`. That action is put
// back first (or the default, when it asked to be reset on entry), so that a fault repeating
// after the previous handler returns, and any chain of handlers behind it, goes its own way.
void passToPreviousAction(int signal, siginfo_t* info, void* context) {
    const struct sigaction* previous = previousAction(signal);
    const auto flags = previous != nullptr ? static_cast<unsigned>(previous->sa_flags) : 0U;
    const bool withInfo = (flags & SA_SIGINFO) != 0U;
    // sa_handler and sa_sigaction share their storage: SIG_DFL and SIG_IGN read the same
    // through either, whatever the flags say.
    const bool isHandler = previous != nullptr && previous->sa_handler != SIG_DFL &&
                           previous->sa_handler != SIG_IGN &&
                           !(withInfo && previous->sa_sigaction == signalHandlerWithInfo);
    if (!isHandler) {
        takeDefaultAction(signal);
        return;
    }
    struct sigaction restored = *previous;
    if ((flags & SA_RESETHAND) != 0U) {
        restored.sa_handler = SIG_DFL;
        restored.sa_flags = 0;
    }
    ::sigaction(signal, &restored, nullptr);
    // The previous handler runs with the mask it was installed with; the kernel puts back the
    // interrupted mask when this handler returns.
    ::sigprocmask(SIG_BLOCK, &previous->sa_mask, nullptr);
    if (withInfo) {
        previous->sa_sigaction(signal, info, context);
    } else {
        previous->sa_handler(signal);
    }
}

void waitForReportOwner() {
    timespec step{0, kWaitStepNanos};
    for (int i = 0; i < kWaitSteps; ++i) {
        timespec rest{};
        ::nanosleep(&step, &rest);
    }
}

}  // namespace

std::size_t formatSignalReport(char* out, std::size_t size, int signal, const siginfo_t* info,
                               long long seconds, void* const* frames, int frameCount) {
    if (size == 0) {
        return 0;
    }
    std::size_t len = 0;
    out[0] = '\0';
    char dec[24];
    char hex[20];

    appendBounded(out, size, len, "SIGNAL: ");
    appendBounded(out, size, len, signalName(signal));
    appendBounded(out, size, len, "\nCODE: ");
    formatDecimal(dec, info != nullptr ? info->si_code : 0);
    appendBounded(out, size, len, dec);
    // si_addr holds a fault address only for a fault the kernel reports (si_code > 0); for
    // a signal sent by kill, raise or abort the same storage holds the sender's pid and uid.
    if (info != nullptr && info->si_code > 0 && info->si_addr != nullptr) {
        appendBounded(out, size, len, "\nFAULT_ADDR: ");
        formatHex(hex, reinterpret_cast<std::uintptr_t>(info->si_addr));
        appendBounded(out, size, len, hex);
    }
    appendTimeAndModuleLines(out, size, len, seconds);
    appendBounded(out, size, len, "\nSTACKTRACE:\n");

    for (int i = 0; i < frameCount && size - len >= kFrameReserve; ++i) {
        appendBounded(out, size, len, "  ");
        formatHex(hex, reinterpret_cast<std::uintptr_t>(frames[i]));
        appendBounded(out, size, len, hex);
        appendBounded(out, size, len, "\n");
    }
    return len;
}

void signalHandlerWithInfo(int signal, siginfo_t* info, void* context) {
    const long self = currentThreadNumber();
    long expected = 0;
    if (!g_reportOwner.compare_exchange_strong(expected, self)) {
        // Another thread is writing the report: leave it alone. A fault inside our own
        // report writing ends the process at once.
        if (expected != self) {
            waitForReportOwner();
        }
        takeDefaultAction(signal);
        return;
    }

    void* frames[kMaxFrames];
    const int frameCount = ::backtrace(frames, kMaxFrames);
    const std::size_t len =
        formatSignalReport(g_crashBuffer, kCrashBufferSize, signal, info,
                           static_cast<long long>(::time(nullptr)), frames, frameCount > 0 ? frameCount : 0);
    if (g_crashFilePath[0] != '\0') {
        const int fd = openForCrashReport(g_crashFilePath);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, g_crashBuffer, len);
            ::close(fd);
        }
    }
    passToPreviousAction(signal, info, context);
}

}  // namespace Internal

namespace {

void keepThisModuleMapped() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&install)), &info) != 0 &&
        info.dli_fname != nullptr) {
        // A reference that is never given back, on an image marked never to be unloaded.
        (void)::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace

bool install(const std::string& folder) {
    using namespace Internal;
    if (g_installed) {
        return true;
    }
    makeFolder(folder);

    const std::string path = folder + "/pending_crash.txt";
    const std::size_t copied = path.copy(g_crashFilePath, kPathCapacity - 1);
    g_crashFilePath[copied] = '\0';

    readExecutablePath(g_execPath, kPathCapacity);
    findModuleBounds(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&install)), g_loadAddress,
                     g_moduleSize);

    // The first backtrace call loads the unwinder; do it now, outside signal context.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // The handlers stay installed for the life of the process, so the code they run must stay
    // mapped too: a host that unloads the plug-in (an OpenFX host after scanning, say) would
    // otherwise jump into unmapped memory at its next fatal signal, and its own handler would
    // never run.
    keepThisModuleMapped();

    struct sigaction action {};
    action.sa_sigaction = signalHandlerWithInfo;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
        ::sigaction(kCrashSignals[i], &action, &g_previousActions[i]);
    }
    installTerminateHandler();

    g_installed = true;
    return true;
}

}  // namespace PostHog::CrashHandler
