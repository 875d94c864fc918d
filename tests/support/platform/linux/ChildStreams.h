#pragma once
// Linux only: `runChildOn` runs a program as `runChild` does (ChildProcess.h), with its standard
// output and error on a descriptor of the caller's instead of a file of its own, say the write
// end of a pipe that the caller reads, never reads or has closed the reader of. The descriptor
// stays open in the caller; the result has no output. Both launchers start the child as a shell
// starts a program: SIGPIPE at its default disposition and no signal blocked.
#include "ChildProcess.h"

namespace testsupport {

ChildResult runChildOn(int output, const std::filesystem::path& program,
                       const std::vector<std::string>& arguments, std::chrono::milliseconds deadline);

}  // namespace testsupport
