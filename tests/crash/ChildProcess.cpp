#include "ChildProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace crashtest {

bool ChildResult::signaled() const {
    return WIFSIGNALED(status);
}
int ChildResult::termSignal() const {
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}
bool ChildResult::exited() const {
    return WIFEXITED(status);
}
int ChildResult::exitCode() const {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string childProgram() {
    return FRINGELUX_CRASH_CHILD;
}

std::string hostProgram() {
    return FRINGELUX_CRASH_HOST;
}

std::string unloadHostProgram() {
    return FRINGELUX_CRASH_UNLOAD_HOST;
}

std::string pluginModule() {
    return FRINGELUX_CRASH_PLUGIN_MODULE;
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& home) {
    // Everything the child needs is prepared before fork: after it only exec-safe calls run.
    std::vector<std::string> envText;
    // The handler hands a fatal signal on to whatever was installed before it; in a sanitizer
    // build that is the sanitizer's own report-and-exit handler, which the children must not
    // have, so that they end as a plain process does.
    std::string sanitizerOptions =
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
            sanitizerOptions = std::string(*e + 13) + ":" + sanitizerOptions;
        } else if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) {
            envText.emplace_back(*e);
        }
    }
    envText.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    envText.push_back("HOME=" + home.string());
    envText.push_back("XDG_DATA_HOME=" + (home / ".local" / "share").string());
    std::vector<char*> envp;
    for (auto& s : envText) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);

    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argText) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (pid == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ChildResult result;
    while (::waitpid(pid, &result.status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid failed: ") + std::strerror(errno));
        }
    }
    return result;
}

}  // namespace crashtest
