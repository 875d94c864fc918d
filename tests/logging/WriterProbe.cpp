// A process that logs numbered lines into "Quorvane/probe.log" under the base folder it inherits,
// for the tests that need several processes or a file that stops growing.
//
//   logging_writer_probe shared <name> <threads> <lines> <max file size>
//       Each thread logs "<name> t<thread> n<index> <padding>" <lines> times; the rotation limit
//       is set to <max file size> first (a small one makes several processes rotate often).
//   logging_writer_probe full <lines> <file size limit> <file to delete>
//       Logs "n<index> <padding>" <lines> times with the file size limit set (0: none; the
//       limit's signal ignored, so a write past it comes back short); then lifts the limit and
//       deletes the file ("-": none), which frees room on a full disk, and logs <lines> more.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Logger.h"

namespace {

// Lines of several lengths, so that a limit cuts one in its middle.
std::string padding(int index) {
    return std::string(static_cast<std::size_t>(10 + index % 23), 'x');
}

int shared(const std::string& name, int threads, int lines, std::size_t maxFileSize) {
    {
        std::lock_guard<std::mutex> lock(logger::detail::settings_mutex());
        logger::detail::settings().max_file_size = maxFileSize;
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&name, t, lines] {
            for (int i = 0; i < lines; ++i) {
                logger::log(logger::lvl::info) << name << " t" << t << " n" << i << ' ' << padding(i);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    return 0;
}

bool setFileSizeLimit(rlim_t limit) {
    rlimit now{};
    if (::getrlimit(RLIMIT_FSIZE, &now) != 0) {
        return false;
    }
    now.rlim_cur = limit == 0 ? now.rlim_max : limit;
    return ::setrlimit(RLIMIT_FSIZE, &now) == 0;
}

int full(int lines, rlim_t limit, const std::string& toDelete) {
    ::signal(SIGXFSZ, SIG_IGN);
    if (limit != 0 && !setFileSizeLimit(limit)) {
        std::perror("setrlimit");
        return 1;
    }
    for (int i = 0; i < lines; ++i) {
        logger::log(logger::lvl::info) << 'n' << i << ' ' << padding(i);
    }
    if (!setFileSizeLimit(0)) {
        std::perror("setrlimit");
        return 1;
    }
    if (toDelete != "-" && ::unlink(toDelete.c_str()) != 0) {
        std::perror("unlink");
        return 1;
    }
    for (int i = lines; i < 2 * lines; ++i) {
        logger::log(logger::lvl::info) << 'n' << i << ' ' << padding(i);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    logger::set_folder("Quorvane");
    logger::set_log_base("probe");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "shared") {
        return shared(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stoul(args[4]));
    }
    if (args.size() == 4 && args[0] == "full") {
        return full(std::stoi(args[1]), static_cast<rlim_t>(std::stoull(args[2])), args[3]);
    }
    std::fprintf(stderr, "usage: see the top of WriterProbe.cpp\n");
    return 2;
}
