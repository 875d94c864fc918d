#pragma once
// Reading what a test host tool printed in a child process.
//
// `frameHashes` gives the hashes of the tool's "frame <n>: <hash>" lines (n counting 1, 2, ...,
// the hash 16 hexadecimal digits), in order, up to the first line that breaks the count.
// `occurrences` counts the places where `what` starts in `text`.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> frameHashes(const std::string& output);

std::size_t occurrences(const std::string& text, const std::string& what);

}  // namespace testsupport
