// The About image in its Windows form: a PNG kept as a resource of the plug-in's own module
// (type 255, name 254), decoded to 8-bit RGBA and stored with red and blue exchanged, as the
// Drawbot 32-bit BGR layout wants it.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <stb_image.h>

#include "AboutImage.h"
#include "CurrentModule.h"
#include "HostHandleCopy.h"
#include "Logger.h"

namespace {

constexpr WORD kAboutResourceType = 255;
constexpr WORD kAboutResourceName = 254;
// Also given to the decoder as the wanted channel count, so a PNG without alpha still arrives as
// four bytes per pixel, which the loop below relies on.
constexpr int kChannels = 4;

// Pixels allocated by stb_image must go back through its own free function; as a deleter this
// covers the error return of the handle copy too.
struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

HMODULE currentModuleHandle() {
    // A plain lookup with a null name would give the host's executable, whose resources are not
    // the plug-in's. No reference is taken, so callers must not free the handle.
    HMODULE module = nullptr;
    ::GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(reinterpret_cast<std::uintptr_t>(&currentModuleHandle)), &module);
    return module;
}

PF_Err LoadAboutImage(PF_InData* in_data, DrawbotCachedImage* image) {
    const HMODULE module = currentModuleHandle();
    const HRSRC resource =
        ::FindResourceA(module, MAKEINTRESOURCEA(kAboutResourceName), MAKEINTRESOURCEA(kAboutResourceType));
    if (resource == nullptr) {
        logger::log(logger::lvl::err) << "Cannot find 'about' resource.";
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const DWORD size = ::SizeofResource(module, resource);
    // Nothing is unlocked or freed afterwards: the bytes belong to the loaded module and are only
    // read here.
    const HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        logger::log(logger::lvl::err) << "Cannot lock 'about' resource.";
        return PF_Err_BAD_CALLBACK_PARAM;
    }

    int width = 0;
    int height = 0;
    int fileChannels = 0;
    const std::unique_ptr<stbi_uc, StbFree> decoded(stbi_load_from_memory(static_cast<const stbi_uc*>(bytes),
                                                                          static_cast<int>(size), &width,
                                                                          &height, &fileChannels, kChannels));
    if (decoded == nullptr) {
        logger::log(logger::lvl::err) << "Cannot load 'about' image.";
        return PF_Err_BAD_CALLBACK_PARAM;
    }

    // Red and blue exchanged: bytes 0, 1, 2, 3 of each pixel come from 2, 1, 0, 3.
    const auto byteCount = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kChannels;
    std::vector<unsigned char> bgra(byteCount);
    // One step per pixel: a 250 x 70 picture has 70000 bytes, hence 17500 steps. A pixel decoded
    // as 10, 20, 30, 255 is stored as 30, 20, 10, 255.
    for (std::uint64_t i = 0; i < byteCount; i += kChannels) {
        bgra[i + 0] = decoded.get()[i + 2];
        bgra[i + 1] = decoded.get()[i + 1];
        bgra[i + 2] = decoded.get()[i + 0];
        bgra[i + 3] = decoded.get()[i + 3];
    }

    PF_Handle pixels = nullptr;
    if (const PF_Err err = copyIntoNewHandle(in_data, bgra.data(), byteCount, &pixels); err != PF_Err_NONE) {
        return err;
    }

    // Written only after the copy succeeded, so each error return above leaves `image` as the
    // caller passed it.
    image->pixels = pixels;
    image->channels = kChannels;
    image->width = width;
    image->height = height;
    image->layout = kDRAWBOT_PixelLayout_32BGR;
    return PF_Err_NONE;
}
