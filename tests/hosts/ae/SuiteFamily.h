#pragma once
// How a suite family joins the test host: each family's file defines one registrar
//
//     const aehost::SuiteFamily kMyFamily("PF World Suite", [](aehost::Host& host) { ... });
//
// at namespace scope, and every Host it constructs runs every family's installer, which adds the
// family's tables to `host.suites()` and may set up state of its own. The host's sources are
// linked as objects, so every registrar in them takes part.
#include <functional>
#include <string>
#include <vector>

namespace aehost {

class Host;

class SuiteFamily {
public:
    using Installer = std::function<void(Host&)>;
    SuiteFamily(std::string name, Installer installer);

    static void installAll(Host& host);

private:
    struct Entry {
        std::string name;
        Installer installer;
    };
    static std::vector<Entry>& families();
};

}  // namespace aehost
