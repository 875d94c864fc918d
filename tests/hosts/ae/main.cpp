// fringelux-ae-host: loads an After Effects effect bundle and runs it as the host would, printing
// what happens.
//
//   fringelux-ae-host [--app ae|premiere|unknown] [--withhold <suite name>]... [--fail-new-handle <n>]
//                     [--fail-lock <n>] [--aegp-result <code>] [--exit-after-setup] <bundle>
//   fringelux-ae-host --cycles <n> [--no-setdown] [--keep-module] <bundle>
//
// Reads and checks the property list, registers the effect, then sends global set-up, parameter
// set-up, About and global set-down, and finally lists what the plug-in left behind (handles,
// locks, suites). Exits 0 when every step succeeded and nothing was left behind.
//
// With --exit-after-setup the process ends right after global set-up, with the module still
// loaded and no further command: what After Effects does after a failed set-up (it sends no
// set-down then), and what a host does that quits without one. Exits 0 when set-up succeeded.
//
// With --cycles the host uses the effect and lets go of it, <n> times in one process: it loads
// the module, registers it, sends global set-up and parameter set-up, renders one small float
// frame (smart pre-render, smart render) with the default parameters, sends global set-down and
// closes the module (dlclose / FreeLibrary); then it returns from main. It prints the result of
// every command and, per cycle, "frame <n>: <hash>" of the rendered pixels. --no-setdown leaves
// the set-down out (the module is closed without one); --keep-module leaves the module open, so
// the process ends with it loaded. Exits 0 when every command succeeded, every frame was written
// and every set-down left nothing behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "AeHost.h"
#include "FrameServices.h"
#include "HostLayer.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: fringelux-ae-host [--app ae|premiere|unknown] [--withhold <suite name>]...\n"
                 "                         [--fail-new-handle <n>] [--fail-lock <n>] [--aegp-result <code>]\n"
                 "                         [--exit-after-setup] <bundle>\n"
                 "       fringelux-ae-host --cycles <n> [--no-setdown] [--keep-module] <bundle>\n");
    return 2;
}

struct CycleOptions {
    int cycles = 0;  // 0: the registration and set-up run instead
    bool setdown = true;
    bool closeModule = true;
};

// FNV-1a over the layer's pixels.
std::uint64_t hashOf(const aehost::HostLayer& layer) {
    std::uint64_t hash = 14695981039346656037ull;
    const std::size_t rowBytes =
        static_cast<std::size_t>(layer.width()) * aehost::HostLayer::bytesPerPixel(layer.format());
    for (int y = 0; y < layer.height(); ++y) {
        const std::uint8_t* row = layer.pixelAt(0, y);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            hash = (hash ^ row[i]) * 1099511628211ull;
        }
    }
    return hash;
}

// Hosts whose module stays loaded, or that sent no set-down, are kept to the end of the process:
// the module may still hold their handles.
std::vector<std::unique_ptr<aehost::Host>> g_keptHosts;

// One cycle of --cycles; false when a command failed.
bool runCycle(const std::string& bundle, const CycleOptions& options, int cycle) {
    constexpr int kWidth = 24;
    constexpr int kHeight = 16;
    auto host = std::make_unique<aehost::Host>(aehost::App::AfterEffects);
    host->load(bundle);
    bool ok = true;
    const auto step = [&ok](const char* name, PF_Err err) {
        std::printf("%s: %d\n", name, err);
        ok = ok && err == PF_Err_NONE;
        return err == PF_Err_NONE;
    };
    if (!step("registration", host->registerPlugin()) ||
        !step("global set-up", host->command(PF_Cmd_GLOBAL_SETUP)) ||
        !step("parameter set-up", host->command(PF_Cmd_PARAMS_SETUP))) {
        g_keptHosts.push_back(std::move(host));
        return false;
    }
    {
        aehost::HostLayer input(PF_PixelFormat_ARGB128, kWidth, kHeight);
        aehost::HostLayer output(PF_PixelFormat_ARGB128, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                input.setRgba(x, y,
                              {static_cast<float>(x % 8) / 7.0f, static_cast<float>(y % 4) / 3.0f,
                               static_cast<float>((x + y) % 5) / 4.0f, 1.0f});
            }
        }
        const std::uint64_t unwritten = hashOf(output);
        aehost::RenderJob job(input, output);
        const aehost::SmartResult result = aehost::runSmartRender(*host, job);
        step("smart pre-render", result.preRender);
        step("smart render", result.render);
        const std::uint64_t rendered = hashOf(output);
        std::printf("frame %d: %016llx%s\n", cycle, static_cast<unsigned long long>(rendered),
                    rendered == unwritten ? " (unwritten)" : "");
        ok = ok && rendered != unwritten;
    }
    if (options.setdown) {
        step("global set-down", host->command(PF_Cmd_GLOBAL_SETDOWN));
        for (const auto& line : host->setdownReport()) {
            std::printf("left behind: %s\n", line.c_str());
            ok = false;
        }
    }
    if (options.closeModule) {
        std::string error;
        if (!host->closeModule(error)) {
            std::printf("close: %s\n", error.c_str());
            ok = false;
        } else {
            std::printf("closed\n");
        }
    }
    if (!options.setdown || !options.closeModule) {
        g_keptHosts.push_back(std::move(host));
    }
    return ok;
}

std::string printable(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        out += *c == '\r' ? std::string("\\r") : *c == '\n' ? std::string("\\n") : std::string(1, *c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    aehost::App app = aehost::App::AfterEffects;
    std::vector<std::string> withheld;
    int failNewHandle = 0;
    int failLock = 0;
    A_Err aegpResult = A_Err_NONE;
    bool exitAfterSetup = false;
    CycleOptions cycleOptions;
    std::string bundle;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--app" && hasValue) {
            const std::string name = argv[++i];
            app = name == "ae"         ? aehost::App::AfterEffects
                  : name == "premiere" ? aehost::App::Premiere
                                       : aehost::App::Unknown;
        } else if (arg == "--withhold" && hasValue) {
            withheld.emplace_back(argv[++i]);
        } else if (arg == "--fail-new-handle" && hasValue) {
            failNewHandle = std::atoi(argv[++i]);
        } else if (arg == "--fail-lock" && hasValue) {
            failLock = std::atoi(argv[++i]);
        } else if (arg == "--aegp-result" && hasValue) {
            aegpResult = std::atoi(argv[++i]);
        } else if (arg == "--exit-after-setup") {
            exitAfterSetup = true;
        } else if (arg == "--cycles" && hasValue) {
            cycleOptions.cycles = std::atoi(argv[++i]);
            if (cycleOptions.cycles < 1) {
                return usage();
            }
        } else if (arg == "--no-setdown") {
            cycleOptions.setdown = false;
        } else if (arg == "--keep-module") {
            cycleOptions.closeModule = false;
        } else if (!arg.empty() && arg[0] != '-' && bundle.empty()) {
            bundle = arg;
        } else {
            return usage();
        }
    }
    if (bundle.empty()) {
        return usage();
    }
    if (cycleOptions.cycles > 0) {
        bool ok = true;
        try {
            for (int cycle = 1; cycle <= cycleOptions.cycles && ok; ++cycle) {
                ok = runCycle(bundle, cycleOptions, cycle);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fringelux-ae-host: %s\n", e.what());
            return 1;
        }
        std::fflush(stdout);
        return ok ? 0 : 1;
    }

    bool ok = true;
    try {
        aehost::Host host(app);
        for (const auto& name : withheld) {
            host.suites().withhold(name);
        }
        host.handles().failAllocation(failNewHandle);
        host.handles().failLock(failLock);
        host.setAegpRegistrationResult(aegpResult);
        host.load(bundle);
        std::printf("host: %s\n", aehost::appName(app));

        const auto properties = host.propertyList();
        const auto problems = aehost::checkPropertyList(properties);
        std::printf("property list: %zu properties%s\n", properties.size(),
                    problems.empty() ? ", as expected" : "");
        for (const auto& problem : problems) {
            std::printf("  %s\n", problem.c_str());
        }
        ok = ok && problems.empty();

        const A_Err registered = host.registerPlugin();
        const auto& r = host.registration();
        std::printf("registration: %d, \"%s\" \"%s\" \"%s\" \"%s\" kind 0x%08X API %d.%d reserved %d\n",
                    registered, r.name.c_str(), r.matchName.c_str(), r.category.c_str(), r.entryPoint.c_str(),
                    static_cast<unsigned>(r.kind), r.apiMajor, r.apiMinor, r.reservedInfo);

        const auto step = [&](const char* name, PF_Cmd cmd) {
            const PF_Err err = host.command(cmd);
            std::printf("%s: %d\n", name, err);
            if ((host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0) {
                std::printf("  message: %s\n", printable(host.outData().return_msg).c_str());
            }
            ok = ok && err == PF_Err_NONE;
        };
        step("global set-up", PF_Cmd_GLOBAL_SETUP);
        std::printf("  version 0x%08X, flags 0x%08X, flags2 0x%08X\n", host.outData().my_version,
                    static_cast<unsigned>(host.outData().out_flags),
                    static_cast<unsigned>(host.outData().out_flags2));
        if (exitAfterSetup) {
            return ok ? 0 : 1;  // the module stays loaded until the process has ended
        }
        step("parameter set-up", PF_Cmd_PARAMS_SETUP);
        for (const auto& p : host.interaction().addedParams()) {
            const PF_ParamDef def = p.def();
            std::printf("  param %d: type %d, id %d, \"%s\"%s%s\n", p.index, def.param_type, def.uu.id,
                        def.name, p.namesText.empty() ? "" : ", ", p.namesText.c_str());
        }
        host.outData().return_msg[0] = '\0';
        step("about", PF_Cmd_ABOUT);
        std::printf("  %s\n", printable(host.outData().return_msg).c_str());
        step("global set-down", PF_Cmd_GLOBAL_SETDOWN);

        const auto left = host.setdownReport();
        std::printf("left behind: %s\n", left.empty() ? "nothing" : "");
        for (const auto& line : left) {
            std::printf("  %s\n", line.c_str());
        }
        ok = ok && left.empty();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fringelux-ae-host: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
