/*
 * Passes a finished message to the logger at critical level.
 */
#include "logger_access.h"

#include "Logger.h"

namespace qv::gpu::detail {

void logCritical(const std::string& message) {
    logger::log(logger::lvl::critical) << message;
}

}  // namespace qv::gpu::detail
