// Processors without vector half conversions known to this build: the scalar set serves.
#include "HalfRows.h"

namespace fringelux::detail {

const HalfRowKernels* hardwareHalfRows() {
    return nullptr;
}

}  // namespace fringelux::detail
