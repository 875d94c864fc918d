#pragma once
// The platform's side of the module tests: the base folder the module's logger writes under in
// the test HOME, the Drawbot layout of the About image, and the platform forms of runCommand and
// copyBundle (declared in AeTestSupport.h).
#include <filesystem>

#include "AE_Drawbot.h"

namespace aetest {

// XDG_DATA_HOME on Linux, APPDATA on Windows (both set by the shared test main).
std::filesystem::path userLogBase();

// How the module hands the About image to Drawbot: 24-bit RGB on Linux, 32-bit BGR on Windows.
struct AboutImageLayout {
    int bytesPerPixel;
    DRAWBOT_PixelLayout layout;
};
AboutImageLayout aboutImageLayout();

}  // namespace aetest
