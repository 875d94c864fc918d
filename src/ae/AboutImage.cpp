// Loading the About image from the bundle's resources into a host handle.
#include "AboutImage.h"

#include <cstdint>
#include <memory>
#include <string>

#include <stb_image.h>

#include "HostHandleCopy.h"
#include "Logger.h"

namespace {

// Memory from stb_image has to go back through its own free function; as a deleter this covers the
// error returns too.
struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

PF_Err LoadAboutImage(PF_InData* in_data, DrawbotCachedImage* image) {
    const std::string folder = ui::getResourcesPath(in_data);
    logger::log(logger::lvl::info) << "Resources: " << folder;
    const std::string path = folder + "about_image.png";

    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 3 makes the decoder convert grey or RGBA files to RGB. channels receives the
    // file's own count, so the record below gets 3 instead.
    std::unique_ptr<stbi_uc, StbFree> decoded(stbi_load(path.c_str(), &width, &height, &channels, 3));
    if (decoded == nullptr) {
        logger::log(logger::lvl::info) << "Cannot load 'about' image at: " << path;
        return PF_Err_BAD_CALLBACK_PARAM;
    }

    // Widened before multiplying so that the product is not formed in int; 640 by 200 pixels give
    // 384000 bytes.
    const auto bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3u;
    PF_Handle pixels = nullptr;
    if (const PF_Err err = copyIntoNewHandle(in_data, decoded.get(), bytes, &pixels); err != PF_Err_NONE) {
        return err;
    }

    // The record is filled only after the copy succeeded, so a failure leaves it untouched.
    image->pixels = pixels;
    image->width = width;
    image->height = height;
    image->channels = 3;
    image->layout = kDRAWBOT_PixelLayout_24RGB;
    return PF_Err_NONE;
}
