// The machine node on Windows. Interim form: no adapter walk yet, so no node (the client then
// goes without a hashed identifier, as on a machine without a network adapter).
#include "MachineID.h"

namespace PostHog::MachineID {

unsigned long long readPrimaryMacNode() {
    return 0;
}

}  // namespace PostHog::MachineID
