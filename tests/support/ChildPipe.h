#pragma once
// Runs a program as `runChild` does (ChildProcess.h), with its standard output and error on the
// write end of a pipe instead of a file: this process reads the other end as the child writes
// (`PipeReader::Reads`), holds it without ever reading (`NeverReads`: on Linux the pipe is full
// before the child starts, elsewhere the child's writes fill it), or closes it before the child
// starts (`Gone`, as after `host | head` has quit). The result's output is what was read. On
// Linux the child starts as a shell starts a program, SIGPIPE at its default disposition and no
// signal blocked (`runChild` starts it so too).
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace testsupport {

enum class PipeReader { Gone, NeverReads, Reads };

ChildResult runChildOnPipe(PipeReader reader, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, std::chrono::milliseconds deadline);

}  // namespace testsupport
