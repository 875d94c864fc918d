// Windows form of opening the web page: the shell's "open" verb on the address, which hands it to
// the user's default browser and returns without waiting for it. The address is the plug-in page
// (a build-time constant), never outside input. The shell's answer is not examined.
#include <windows.h>
// The shell declarations need windows.h first.
#include <shellapi.h>

#include "WebPage.h"

namespace fringelux {

void openWebPage(const char* url) {
    if (url == nullptr || *url == '\0') {
        return;
    }
    ::ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace fringelux
