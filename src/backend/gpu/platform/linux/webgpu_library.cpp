// The library is a dependency of the module itself, found beside it through RUNPATH $ORIGIN: a
// module that loaded has it.
#include "webgpu_library.h"

namespace qv::gpu::detail {

bool loadWebGpuLibrary() {
    return true;
}

}  // namespace qv::gpu::detail
