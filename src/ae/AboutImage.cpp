// Loading the About image from the bundle's resources into a host handle.
#include "AboutImage.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <stb_image.h>

#include "AE_SuiteUtils.h"
#include "Logger.h"

namespace {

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
    std::unique_ptr<stbi_uc, StbFree> decoded(stbi_load(path.c_str(), &width, &height, &channels, 3));
    if (decoded == nullptr) {
        logger::log(logger::lvl::info) << "Cannot load 'about' image at: " << path;
        return PF_Err_BAD_CALLBACK_PARAM;
    }

    const auto bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3u;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_HandleSuite1* handles = suites.HandleSuite1();
    PF_Handle pixels = handles->host_new_handle(bytes);
    if (pixels == nullptr) {
        logger::log(logger::lvl::err) << "About image memory allocation failed";
        return PF_Err_OUT_OF_MEMORY;
    }
    void* target = handles->host_lock_handle(pixels);
    if (target == nullptr) {
        handles->host_dispose_handle(pixels);
        logger::log(logger::lvl::err) << "About image memory allocation failed";
        return PF_Err_OUT_OF_MEMORY;
    }
    std::memcpy(target, decoded.get(), bytes);
    handles->host_unlock_handle(pixels);

    image->pixels = pixels;
    image->width = width;
    image->height = height;
    image->channels = 3;
    image->layout = kDRAWBOT_PixelLayout_24RGB;
    return PF_Err_NONE;
}
