// Linux form of opening the web page: `xdg-open <address>` started with posix_spawnp.
//
// The child's standard streams go to /dev/null (the host's own streams stay untouched). The child
// is reaped by a detached thread that waits for exactly this process id, so the caller never
// blocks and no SIGCHLD disposition of the host is changed; when the host reaps children itself
// (SIGCHLD ignored, or a handler that waits for any child) the wait simply finds nothing.
// The reaper runs code of this module for as long as the browser keeps the opener alive, which
// can outlast the host's use of the plug-in: once one has started, the module stays mapped
// until the process ends, even when the host closes it (OpenFX hosts do at quit).
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "Logger.h"
#include "WebPage.h"

extern char** environ;  // NOLINT: the process environment, handed to the child unchanged

namespace fringelux {

namespace {

// Takes a reference to this module that is never given back, and marks it not to be unloaded.
void keepThisModuleMapped() {
    static const bool pinned = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&keepThisModuleMapped), &info) == 0 || info.dli_fname == nullptr) {
            return false;
        }
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
}

void reapInBackground(pid_t child) {
    keepThisModuleMapped();
    try {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::exception&) {
        // No thread could be started: reap now if the opener is already done, else let it be.
        int status = 0;
        waitpid(child, &status, WNOHANG);
    }
}

}  // namespace

void openWebPage(const char* url) {
    if (url == nullptr || *url == '\0') {
        return;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return;
    }
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                         0);
    }
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url), nullptr};  // posix_spawnp does not modify them
    pid_t child = 0;
    const int error = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        logger::log(logger::lvl::warn) << "[Fringelux] Could not start xdg-open: " << std::strerror(error);
        return;
    }
    reapInBackground(child);
}

}  // namespace fringelux
