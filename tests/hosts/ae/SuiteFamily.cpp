// The list of suite families every test host installs.
#include "SuiteFamily.h"

#include <utility>

namespace aehost {

SuiteFamily::SuiteFamily(std::string name, Installer installer) {
    families().push_back({std::move(name), std::move(installer)});
}

std::vector<SuiteFamily::Entry>& SuiteFamily::families() {
    static std::vector<Entry> list;
    return list;
}

void SuiteFamily::installAll(Host& host) {
    for (const auto& family : families()) {
        family.installer(host);
    }
}

}  // namespace aehost
