// The child launcher on Linux: posix_spawn with the output file or a pipe's write end as
// descriptors 1 and 2, and waitpid polled until the deadline.
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "ChildPipe.h"
#include "TempDir.h"

extern char** environ;

namespace testsupport {
namespace {

// Runs the child with descriptors 1 and 2 on `output`, which stays open here.
ChildResult runChildOn(int output, const std::filesystem::path& program,
                       const std::vector<std::string>& arguments, std::chrono::milliseconds deadline) {
    // texts owns the characters argv points at, so it must be filled before the pointers are taken
    // and must outlive the spawn. The program's path goes first, as argv[0].
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves close-on-exec off on the copies, so 1 and 2 survive the exec while O_CLOEXEC
    // closes the original descriptor in the child.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // The empty set is already copied as the child's signal mask, so it can be reused. SIGPIPE
    // goes back to its default even if this process ignores it: unless the child handles it,
    // writing to a pipe without a reader ends it with 128 + 13 = 141.
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("posix_spawn failed for " + program.string());
    }

    ChildResult result;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // WNOHANG gives 0 while the child runs. Asking before looking at the clock gives even a
        // zero deadline one check.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            result.ended = true;
            break;
        }
        // The blocking waitpid after the kill collects the child, so no zombie stays behind; the
        // result keeps its status of -1.
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (result.ended) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

}  // namespace

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds deadline) {
    const TempDir folder("fringelux-child");
    const std::filesystem::path outputFile = folder.path() / "output.txt";
    const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        throw std::runtime_error("cannot create " + outputFile.string());
    }
    ChildResult result;
    try {
        result = runChildOn(output, program, arguments, deadline);
    } catch (...) {
        ::close(output);
        throw;
    }
    ::close(output);
    // Read after a kill too, so the result shows what the child had written by then.
    result.output = readFile(outputFile);
    return result;
}

namespace {

// Fills the pipe through the write end, so that the child's first write finds no room; the end
// is handed over blocking again, as a host's standard output is.
void fillPipe(int fd) {
    // O_NONBLOCK belongs to the open pipe end, which the child's descriptors will share, so the
    // old flags must be back before the spawn.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // A 4096-byte write to a Linux pipe goes in whole or not at all, so single bytes take any
    // smaller room left.
    const std::string byte(1, 'x');
    while (::write(fd, byte.data(), byte.size()) > 0) {
    }
    ::fcntl(fd, F_SETFL, flags);
}

}  // namespace

ChildResult runChildOnPipe(PipeReader reader, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, std::chrono::milliseconds deadline) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    // With the read end closed before the spawn, even the child's first write finds no reader; -1
    // prevents a second close below.
    if (reader == PipeReader::Gone) {
        ::close(ends[0]);
        ends[0] = -1;
    }
    // The read end stays open but unread, so a blocking write in the child waits instead of
    // failing.
    if (reader == PipeReader::NeverReads) {
        fillPipe(ends[1]);
    }
    std::string read;
    std::thread drain;
    // Draining must run beside the child, which a full pipe would otherwise stall until the
    // deadline. Only this thread touches read until it is joined.
    if (reader == PipeReader::Reads) {
        drain = std::thread([&read, fd = ends[0]] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
                read.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    ChildResult result;
    try {
        result = runChildOn(ends[1], program, arguments, deadline);
    } catch (...) {
        ::close(ends[1]);
        // The write end has to be closed before this join, or the reader would never see the end
        // of the data.
        if (drain.joinable()) {
            drain.join();
        }
        throw;
    }
    ::close(ends[1]);
    if (drain.joinable()) {
        drain.join();  // at the end of the data: the child and this side have closed the write end
    }
    if (ends[0] >= 0) {
        ::close(ends[0]);
    }
    result.output = read;
    return result;
}

}  // namespace testsupport
