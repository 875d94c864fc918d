// Processors without vector half conversions known to this build: the scalar set serves.
#include "FloatRows.h"

namespace fringelux::detail {

const FloatRowKernels* hardwareFloatRows() {
    return nullptr;
}

}  // namespace fringelux::detail
