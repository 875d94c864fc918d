#pragma once
// Small logging helpers of the GPU engine, kept out of its templates' headers so that they
// do not pull the logger into every user.
#include <string>

namespace qv::gpu::detail {

void logCritical(const std::string& message);

}  // namespace qv::gpu::detail
