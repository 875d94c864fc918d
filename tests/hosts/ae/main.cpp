// fringelux-ae-host: loads an After Effects effect bundle and runs it as the host would, printing
// what happens.
//
//   fringelux-ae-host [--app ae|premiere|unknown] [--withhold <suite name>]... [--fail-new-handle <n>]
//                     [--fail-lock <n>] [--aegp-result <code>] [--exit-after-setup] <bundle>
//
// Reads and checks the property list, registers the effect, then sends global set-up, parameter
// set-up, About and global set-down, and finally lists what the plug-in left behind (handles,
// locks, suites). Exits 0 when every step succeeded and nothing was left behind.
//
// With --exit-after-setup the process ends right after global set-up, with the module still
// loaded and no further command: what After Effects does after a failed set-up (it sends no
// set-down then), and what a host does that quits without one. Exits 0 when set-up succeeded.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "AeHost.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: fringelux-ae-host [--app ae|premiere|unknown] [--withhold <suite name>]...\n"
                 "                         [--fail-new-handle <n>] [--fail-lock <n>] [--aegp-result <code>]\n"
                 "                         [--exit-after-setup] <bundle>\n");
    return 2;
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
        } else if (!arg.empty() && arg[0] != '-' && bundle.empty()) {
            bundle = arg;
        } else {
            return usage();
        }
    }
    if (bundle.empty()) {
        return usage();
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
