#pragma once
// What of a host's own the analytics client must leave as it found it, as comparable text
// (platform/<os>/HostState.cpp). Linux: the status flags of descriptors 1 and 2 and SIGPIPE's
// handler for the process, the SIGPIPE bit of the signal mask for the calling thread. Windows:
// the standard output and error handles and, for pipes, their wait modes; nothing per thread.
#include <string>

namespace telemetrytest {

std::string processState();
std::string threadState();

}  // namespace telemetrytest
