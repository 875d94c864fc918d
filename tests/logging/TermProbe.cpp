// Prints "<is_terminal_output> <length of the red sequence>" on standard output.
#include <cstdio>

#include "Logger.h"

int main() {
    std::printf("%d %zu\n", logger::detail::is_terminal_output() ? 1 : 0, logger::detail::colors.red.size());
    return 0;
}
