// Build step: writes the plug-in property list into the file named on the command line.
//
//   fringelux_ae_pipl <output file>
#include <cstdio>
#include <fstream>

#include "PropertyList.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fringelux_ae_pipl <output file>\n");
        return 2;
    }
    const std::string bytes = fringelux::ae::serializePropertyList(fringelux::ae::propertyListEntries());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
