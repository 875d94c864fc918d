// Crash capture on Windows. Interim form: `install` records the report path, the executable
// path and the bounds of this image, and a terminate handler writes the terminate report;
// the unhandled-exception filter comes with the Windows crash capture.
#include <cstdlib>
#include <ctime>
#include <exception>
#include <sstream>

#include "CrashHandler.h"
#include "CrashPlatform.h"

namespace PostHog::CrashHandler {

namespace Internal {

bool g_installed = false;
char g_execPath[kPathCapacity] = {};
std::uintptr_t g_loadAddress = 0;
std::uintptr_t g_moduleSize = 0;
char g_crashFilePath[kPathCapacity] = {};
char g_crashBuffer[kCrashBufferSize] = {};

void terminateHandler() {
    std::string message = "std::terminate called";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "Unknown exception";
        }
    }
    if (g_crashFilePath[0] != '\0') {
        std::ostringstream text;
        text << "SIGNAL: TERMINATE\n"
             << "TIME: " << static_cast<long long>(std::time(nullptr)) << '\n'
             << "LOAD_ADDR: 0x" << std::hex << g_loadAddress << '\n'
             << "MODULE_SIZE: 0x" << g_moduleSize << std::dec << '\n'
             << "EXEC_PATH: " << g_execPath << '\n'
             << "MESSAGE: " << message << '\n';
        writeFileNoFollow(g_crashFilePath, text.str());
    }
    std::abort();
}

}  // namespace Internal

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
    std::set_terminate(terminateHandler);
    g_installed = true;
    return true;
}

std::string crashFilePath() {
    return Internal::g_crashFilePath;
}

}  // namespace PostHog::CrashHandler
