#pragma once
// Runs a program as a child process and waits for it to end, at most until a deadline.
//
// The child inherits this process's environment (set variables with setenv before the call);
// its standard input is empty and its standard output and error go together into a file of
// its own (never a pipe: under Wine a pipe keeps Wine's services attached), which is read back
// once the child has ended. A child still running at the deadline is killed and reported as
// not ended, so a hang shows as a failed expectation instead of a test that never returns.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
    bool ended = false;  // by itself, before the deadline
    int status = -1;     // its exit status when it ended (128 + the signal when one ended it)
    std::string output;  // standard output and error, lines ending in "\n" alone
};

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds deadline);

}  // namespace testsupport
