// The host's own settings on Linux: descriptor flags, SIGPIPE's handler and the thread's mask.
#include <fcntl.h>
#include <signal.h>

#include <string>

#include "HostState.h"

namespace telemetrytest {

// The handler only: a disposition put back through sigaction(2) carries the C library's
// SA_RESTORER flag, which the one a process starts with does not.
std::string processState() {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    const bool ignored = action.sa_handler == SIG_IGN;
    const bool byDefault = action.sa_handler == SIG_DFL;
    return "stdout flags " + std::to_string(::fcntl(1, F_GETFL)) + ", stderr flags " +
           std::to_string(::fcntl(2, F_GETFL)) + ", SIGPIPE " +
           (byDefault ? "default"
            : ignored ? "ignored"
                      : "handled") +
           ", " + threadState();
}

std::string threadState() {
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1 ? "SIGPIPE blocked" : "SIGPIPE not blocked";
}

}  // namespace telemetrytest
