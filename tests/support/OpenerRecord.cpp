/*
 * Polls the record every 25 ms, up to 200 times (about five seconds), and returns the last text
 * read even when lines are still missing.
 */
#include "OpenerRecord.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace testsupport {

std::string OpenerRecord::waitFor(std::size_t count) const {
    std::string recorded;
    for (int i = 0; i < 200; ++i) {
        recorded = text();
        if (static_cast<std::size_t>(std::count(recorded.begin(), recorded.end(), '\n')) >= count) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return recorded;
}

}  // namespace testsupport
