// Linux: `exit` runs static destructors with every other thread still running, so the client
// stops its sender as at any other time.
#include "ProcessExit.h"

namespace PostHog::detail {

bool exitHasEndedOtherThreads() {
    return false;
}

}  // namespace PostHog::detail
