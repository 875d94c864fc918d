#pragma once
// The About panel's image: decoded once at global set-up from "about_image.png" in the bundle's
// resources into a host handle of 8-bit RGB rows (layout kDRAWBOT_PixelLayout_24RGB).
#include <string>

#include "AE_Effect.h"
#include "GlobalData.h"

// 0 with the record filled; 516 when the file cannot be read or decoded (logged at info), 4 when
// the host cannot give the pixel handle. Throws std::runtime_error when the module is not in a
// bundle (from ui::getResourcesPath).
PF_Err LoadAboutImage(PF_InData* in_data, DrawbotCachedImage* image);

namespace ui {

// "<bundle>/Contents/Resources/" of the bundle that holds this loaded module; throws
// std::runtime_error "Bundle with identifier 'com.qov.fringelux' not found!" when the module does
// not sit in a bundle's Contents/<platform> folder. The argument is not used.
std::string getResourcesPath(PF_InData* in_data);

}  // namespace ui
