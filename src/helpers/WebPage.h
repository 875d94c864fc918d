#pragma once
// Opening the maker's web page in the user's default browser, shared by both host adapters.
//
// `openWebPage` starts the platform's opener with the address as its single argument (no shell,
// so the address is never interpreted as a command) and returns at once: it does not wait for
// the opener or the browser, and it leaves no zombie process behind. It never changes the host's
// signal handling and never writes to the host's standard streams. A null or empty address does
// nothing; a failure to start the opener is logged at warn level and otherwise ignored.
//
// `kPluginPageAddress` is the plug-in page: the site's base address (a build setting) followed by
// the page path and its campaign parameters.
#include "PluginPage.h"

namespace fringelux {

void openWebPage(const char* url);

}  // namespace fringelux
