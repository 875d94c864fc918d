// Logs from main, from an exit handler and from the destructor of a static object that
// was built before the logger's first use: every line must reach the file.
#include <cstdlib>

#include "Logger.h"

namespace {

struct LogsWhenDestroyed {
    ~LogsWhenDestroyed() { logger::log(logger::lvl::info) << "from a static destructor"; }
};
LogsWhenDestroyed early;

}  // namespace

int main() {
    logger::set_folder("Quorvane");
    logger::set_log_base("exit_probe");
    logger::log(logger::lvl::info) << "from main";
    std::atexit([] { logger::log(logger::lvl::info) << "from an exit handler"; });
    return 0;
}
