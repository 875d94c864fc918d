// The process-wide crash statics shared by every platform's capture.
#include <atomic>

#include "CrashHandler.h"

namespace PostHog::CrashHandler {

namespace Internal {

bool g_installed = false;
char g_execPath[kPathCapacity] = {};
std::uintptr_t g_loadAddress = 0;
std::uintptr_t g_moduleSize = 0;
char g_crashFilePath[kPathCapacity] = {};
char g_crashBuffer[kCrashBufferSize] = {};
std::atomic<long> g_reportOwner{0};
static_assert(std::atomic<long>::is_always_lock_free, "the handlers need a lock-free owner word");

}  // namespace Internal

std::string crashFilePath() {
    return Internal::g_crashFilePath;
}

}  // namespace PostHog::CrashHandler
