// fringelux-ofx-cycle: what an OpenFX host does with a plug-in it uses and then lets go of.
//
//   fringelux-ofx-cycle <plug-in folder> [--cycles <n>] [--no-destroy] [--no-unload] [--keep-binary]
//
// Each cycle opens the first bundle below the folder, sends load, describe and describe in the
// Filter context, creates an instance, renders one small float frame with the default parameters,
// destroys the instance, sends unload and closes the binary (dlclose / FreeLibrary); then the next
// cycle opens it again. After the last cycle the program returns from main. --no-destroy leaves
// the instance alive; --no-unload leaves the unload out (the binary is closed without one);
// --keep-binary leaves the binary open, so the process ends with the plug-in still loaded (and,
// with --no-unload, never told to unload).
//
// Prints the status of every step and, per cycle, "frame <n>: <hash>" of the rendered pixels.
// Exits 0 when every step succeeded and every frame was written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host.h"

namespace {

// Hosts that keep their binary open are never destroyed (their destructor would send unload and
// destroy instances); kept here, never destroyed either, they stay reachable to the leak check.
std::vector<ofxhost::Host*>& keptHosts() {
    static auto* hosts = new std::vector<ofxhost::Host*>;
    return *hosts;
}

bool succeeded(OfxStatus status) {
    return status == kOfxStatOK || status == kOfxStatReplyDefault;
}

// A frame with colour that changes across it, so the effect's fringes show in every channel.
ofxhost::Frame sourceFrame(int width, int height) {
    ofxhost::Frame frame(kOfxBitDepthFloat, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame.set(x, y, 0, (x % 8) / 7.0);
            frame.set(x, y, 1, (y % 4) / 3.0);
            frame.set(x, y, 2, ((x + y) % 5) / 4.0);
            frame.set(x, y, 3, 1.0);
        }
    }
    return frame;
}

// FNV-1a over the frame's bytes.
std::uint64_t hashOf(const ofxhost::Frame& frame) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : frame.bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

struct Options {
    std::string folder;
    int cycles = 1;
    bool destroy = true;
    bool unload = true;
    bool closeBinary = true;
};

// One cycle; false when a step failed (what the plug-in was sent up to then stays as it is).
bool runCycle(const Options& options, int cycle) {
    constexpr int kWidth = 24;
    constexpr int kHeight = 16;
    auto* host = new ofxhost::Host();
    keptHosts().push_back(host);
    const auto step = [](const char* name, OfxStatus status) {
        std::printf("%s: %d\n", name, status);
        return succeeded(status);
    };
    std::string error;
    if (!host->loadBundle(options.folder, error)) {
        std::printf("open: %s\n", error.c_str());
        return false;
    }
    if (!step("load", host->load()) || !step("describe", host->describe()) ||
        !step("describe in context", host->describeInContext(kOfxImageEffectContextFilter))) {
        return false;
    }
    OfxStatus created = kOfxStatFailed;
    ofxhost::Effect* instance = host->createInstance(kOfxImageEffectContextFilter, &created);
    if (!step("create instance", created) || instance == nullptr) {
        return false;
    }
    for (const char* clipName : {"Source", "Output"}) {
        ofxhost::Clip* clip = instance->clip(clipName);
        clip->frame = clipName == std::string("Source") ? sourceFrame(kWidth, kHeight)
                                                        : ofxhost::Frame(kOfxBitDepthFloat, kWidth, kHeight);
        clip->props->setString(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
    }
    const std::uint64_t unwritten = hashOf(instance->clip("Output")->frame);
    bool ok = step("render", host->render(*instance, 0.0, {0, 0, kWidth, kHeight}));
    const std::uint64_t rendered = hashOf(instance->clip("Output")->frame);
    std::printf("frame %d: %016llx%s\n", cycle, static_cast<unsigned long long>(rendered),
                rendered == unwritten ? " (unwritten)" : "");
    ok = ok && rendered != unwritten;
    if (options.destroy) {
        ok = step("destroy instance", host->destroyInstance(*instance)) && ok;
    }
    if (options.unload) {
        ok = step("unload", host->unload()) && ok;
    }
    if (!options.closeBinary) {
        return ok;  // the plug-in stays loaded until the process has ended
    }
    if (!host->closeBinary(error)) {
        std::printf("close: %s\n", error.c_str());
        return false;
    }
    std::printf("closed\n");
    keptHosts().pop_back();
    delete host;
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: fringelux-ofx-cycle <plug-in folder> [--cycles <n>] [--no-destroy] [--no-unload] "
                 "[--keep-binary]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cycles" && i + 1 < argc) {
            options.cycles = std::atoi(argv[++i]);
        } else if (arg == "--no-destroy") {
            options.destroy = false;
        } else if (arg == "--no-unload") {
            options.unload = false;
        } else if (arg == "--keep-binary") {
            options.closeBinary = false;
        } else if (!arg.empty() && arg[0] != '-' && options.folder.empty()) {
            options.folder = arg;
        } else {
            return usage();
        }
    }
    if (options.folder.empty() || options.cycles < 1) {
        return usage();
    }
    bool ok = true;
    for (int cycle = 1; cycle <= options.cycles && ok; ++cycle) {
        ok = runCycle(options, cycle);
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
