// The terminate handler, the same on every platform. It runs outside signal context, so it
// may allocate; it writes the report through the platform's text-file writer (line feeds
// become CR LF on Windows, as a text-mode stream writes them).
//
// The handler that was in place before ours keeps its part: once the report is written it
// runs (a host's own terminate handling, or the runtime's default that prints the exception
// and aborts); a handler that returns, or none at all, ends in abort.
#include <cstdlib>
#include <ctime>
#include <exception>
#include <sstream>

#include "CrashHandler.h"
#include "CrashPlatform.h"

namespace PostHog::CrashHandler::Internal {

namespace {

std::terminate_handler g_previousTerminate = nullptr;

std::string inFlightMessage() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown exception";
        }
    }
    return "std::terminate called";
}

}  // namespace

void terminateHandler() {
    const std::string message = inFlightMessage();
    // A crash report already being written by another thread is the one that counts.
    if (g_crashFilePath[0] != '\0' && g_reportOwner.load() == 0) {
        std::ostringstream text;
        text << "SIGNAL: TERMINATE\n"
             << "TIME: " << static_cast<long long>(std::time(nullptr)) << '\n'
             << "LOAD_ADDR: 0x" << std::hex << g_loadAddress << '\n'
             << "MODULE_SIZE: 0x" << g_moduleSize << std::dec << '\n'
             << "EXEC_PATH: " << g_execPath << '\n'
             << "MESSAGE: " << message << '\n';
        writeTextFileNoFollow(g_crashFilePath, text.str());
    }
    if (g_previousTerminate != nullptr) {
        g_previousTerminate();
    }
    std::abort();
}

void installTerminateHandler() {
    const std::terminate_handler previous = std::set_terminate(terminateHandler);
    if (previous != terminateHandler) {
        g_previousTerminate = previous;
    }
}

}  // namespace PostHog::CrashHandler::Internal
