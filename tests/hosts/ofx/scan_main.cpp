// fringelux-ofx-scan: what an OpenFX host does when it scans its plug-ins.
//
//   fringelux-ofx-scan <plug-in folder> [--no-unload]
//
// Loads the first bundle below the folder, sends load and describe, prints their statuses and
// sends unload. With --no-unload the process ends with the plug-in loaded and no unload: a host
// that quits (or is ended) without one. Exits 0 when every action sent succeeded.
#include <cstdio>
#include <string>

#include "Host.h"

namespace {

// With --no-unload the host is never destroyed: its destructor would unload the plug-in.
ofxhost::Host* g_keptHost = nullptr;

bool succeeded(OfxStatus status) {
    return status == kOfxStatOK || status == kOfxStatReplyDefault;
}

}  // namespace

int main(int argc, char** argv) {
    const bool unload = !(argc == 3 && std::string(argv[2]) == "--no-unload");
    if (argc < 2 || argc > 3 || (argc == 3 && unload)) {
        std::fprintf(stderr, "usage: fringelux-ofx-scan <plug-in folder> [--no-unload]\n");
        return 2;
    }
    auto* host = new ofxhost::Host();
    std::string error;
    if (!host->loadBundle(argv[1], error)) {
        std::fprintf(stderr, "fringelux-ofx-scan: %s\n", error.c_str());
        delete host;
        return 1;
    }
    const OfxStatus loaded = host->load();
    std::printf("load: %d\n", loaded);
    const OfxStatus described = succeeded(loaded) ? host->describe() : kOfxStatFailed;
    std::printf("describe: %d\n", described);
    bool ok = succeeded(loaded) && succeeded(described);
    if (!unload) {
        g_keptHost = host;
        return ok ? 0 : 1;  // the plug-in stays loaded until the process has ended
    }
    if (succeeded(loaded)) {
        const OfxStatus unloaded = host->unload();
        std::printf("unload: %d\n", unloaded);
        ok = ok && succeeded(unloaded);
    }
    delete host;
    return ok ? 0 : 1;
}
