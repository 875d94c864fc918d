// The child launcher on Linux: posix_spawn with the output file as descriptors 1 and 2, and
// waitpid polled until the deadline.
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "TempDir.h"

extern char** environ;

namespace testsupport {

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds deadline) {
    // Lives until the output has been read below; a throw removes it too.
    const TempDir folder("fringelux-child");
    const std::filesystem::path outputFile = folder.path() / "output.txt";

    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    // These pointers refer into `texts`, which must not change until the spawn is done. The
    // closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so descriptor 1 must already be the file. Sharing one open
    // file gives both streams one offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of -1.
    if (spawned != 0) {
        throw std::runtime_error("posix_spawn failed for " + program.string());
    }

    ChildResult result;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Returns 0 while the child runs. Asking before looking at the clock gives even a zero
        // deadline one check.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            result.ended = true;
            break;
        }
        // Past the deadline the child is killed and reaped, so no zombie stays; `ended` remains
        // false.
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (result.ended) {
        // Follows the shell's convention: exit code 3 gives 3, an end by SIGSEGV (11) gives 139.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.output = readFile(outputFile);
    return result;
}

}  // namespace testsupport
