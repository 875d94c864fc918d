// Prints GetErr of each code on the command line, one per line, for the colour test (which runs
// this program with its standard error on a terminal).
#include <cstdio>
#include <cstdlib>

#include "ErrorNames.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = fringelux::ae::GetErr(static_cast<int>(std::strtol(argv[i], nullptr, 0)));
        std::printf("%s\n", name.c_str());
    }
    return 0;
}
