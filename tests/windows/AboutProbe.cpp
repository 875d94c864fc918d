// A stand-in plug-in module for the About image: LoadAboutImage built into a DLL whose resources
// the build chooses (the RGBA image, an RGB image, bytes that are no image, or none), so that it
// reads its own module's resource as the plug-in does.
#include <string>

#include "AboutImage.h"
#include "CurrentModule.h"
#include "Logger.h"

extern "C" {

__declspec(dllexport) PF_Err about_probe_load(PF_InData* in_data, DrawbotCachedImage* image) {
    return LoadAboutImage(in_data, image);
}

__declspec(dllexport) HMODULE about_probe_module() {
    return currentModuleHandle();
}

// The last lines of this module's own log (its logger is its own copy).
__declspec(dllexport) const char* about_probe_recent_log() {
    static std::string lines;
    lines = logger::get_recent_log_lines(20);
    return lines.c_str();
}

}  // extern "C"
