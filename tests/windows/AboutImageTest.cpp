// The About image from the module resource: the probe DLLs carry LoadAboutImage and one kind of
// resource each; a small PF Handle Suite of the test's own receives the pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <stb_image.h>

#include "AE_EffectSuites.h"
#include "GlobalData.h"
#include "SPBasic.h"

namespace {

// Host memory handles: a pointer to a block, with the block's size recorded.
struct FakeHandles {
    // The suite's functions are plain pointers without a context argument, so the record has to be
    // static. All tests share it, and each must dispose of its image, or the later check that
    // nothing was allocated fails.
    static inline std::map<PF_Handle, std::size_t> sizes;

    static PF_Handle newHandle(A_HandleSize size) {
        // A handle is a pointer to a cell that holds the block's address. malloc(0) may return
        // null, so an empty request gets one byte, while the recorded size stays 0.
        auto* handle = new void*(std::malloc(size == 0 ? 1 : size));
        sizes[handle] = size;
        return handle;
    }
    static void* lock(PF_Handle handle) { return *handle; }
    static void unlock(PF_Handle) {}
    // The block goes first because its address is stored in the cell that the last line deletes.
    static void dispose(PF_Handle handle) {
        std::free(*handle);
        sizes.erase(handle);
        delete handle;
    }
    // at() throws for a handle that was never made or is already disposed of, so misuse ends the
    // test instead of giving a made-up size.
    static A_HandleSize size(PF_Handle handle) { return sizes.at(handle); }
    // Always refuses, so an image must be allocated at its final size from the start.
    static PF_Err resize(A_HandleSize, PF_Handle*) { return PF_Err_OUT_OF_MEMORY; }
};

PF_HandleSuite1 g_handleSuite{&FakeHandles::newHandle, &FakeHandles::lock, &FakeHandles::unlock,
                              &FakeHandles::dispose,   &FakeHandles::size, &FakeHandles::resize};

// Both name and version must match. For anything else the caller's pointer is left unchanged and
// the error code is the only answer.
SPErr acquire(const char* name, int version, const void** suite) {
    if (std::strcmp(name, kPFHandleSuite) == 0 && version == kPFHandleSuiteVersion1) {
        *suite = &g_handleSuite;
        return kSPNoError;
    }
    return kSPUnimplementedError;
}
SPErr release(const char*, int) {
    return kSPNoError;
}

// Only acquire and release are filled in; code under test that used another entry would call
// through a null pointer.
SPBasicSuite g_basic{&acquire, &release, nullptr, nullptr, nullptr, nullptr, nullptr};

std::string besideThisProgram(const char* name) {
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    // Keeps the final backslash: "C:\t\run.exe" gives "C:\t\" plus the name. If there were no
    // backslash, npos + 1 wraps to 0 and the bare name is left.
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// One probe DLL, loaded for the test and freed at its end.
class Probe {
public:
    // A failed load leaves a null handle and throws nothing, so tests check module() before they
    // call an entry.
    explicit Probe(const char* name) : module_(::LoadLibraryA(besideThisProgram(name).c_str())) {}
    ~Probe() {
        if (module_ != nullptr) {
            ::FreeLibrary(module_);
        }
    }
    // A copy would free the same module a second time.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    HMODULE module() const { return module_; }

    PF_Err load(DrawbotCachedImage& image) const {
        using Load = PF_Err (*)(PF_InData*, DrawbotCachedImage*);
        PF_InData in{};
        // The rest of the structure is zero: the suite table is all the image loader gets from
        // this host.
        in.pica_basicP = &g_basic;
        return entry<Load>("about_probe_load")(&in, &image);
    }
    HMODULE ownModule() const { return entry<HMODULE (*)()>("about_probe_module")(); }
    // The returned pointer refers to a static string inside the DLL, which the next call
    // overwrites and unloading destroys; the copy outlives both.
    std::string recentLog() const { return entry<const char* (*)()>("about_probe_recent_log")(); }

private:
    template <typename Fn>
    Fn entry(const char* name) const {
        // The step through void* avoids a compiler warning about casting between unrelated
        // function types.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
    }
    HMODULE module_;
};

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// The PNG as 8-bit RGBA, decoded here independently of the module.
std::vector<unsigned char> decodeRgba(const char* file, int& width, int& height) {
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, so an RGB file gets alpha
    // 255. The file's own channel count goes to channels and is not used.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load(file, &width, &height, &channels, 4));
    if (!pixels) {
        return {};
    }
    return {pixels.get(),
            pixels.get() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4};
}

// Red and blue change places while green and alpha stay. The size comparison comes first because
// it keeps the loop inside both buffers. A failed ASSERT leaves only this helper, so the calling
// test still goes on to dispose of the pixels.
void expectExchangedChannels(const DrawbotCachedImage& image, const std::vector<unsigned char>& rgba) {
    const auto* bgra = static_cast<const unsigned char*>(*image.pixels);
    ASSERT_EQ(FakeHandles::sizes.at(image.pixels), rgba.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        ASSERT_EQ(bgra[i + 0], rgba[i + 2]) << "pixel " << i / 4;
        ASSERT_EQ(bgra[i + 1], rgba[i + 1]) << "pixel " << i / 4;
        ASSERT_EQ(bgra[i + 2], rgba[i + 0]) << "pixel " << i / 4;
        ASSERT_EQ(bgra[i + 3], rgba[i + 3]) << "pixel " << i / 4;
    }
}

TEST(WindowsAboutImage, the_module_resource_gives_250_by_70_bgra_pixels) {
    const Probe probe("about_probe_rgba.dll");
    ASSERT_NE(probe.module(), nullptr);
    DrawbotCachedImage image{};
    ASSERT_EQ(probe.load(image), PF_Err_NONE);
    EXPECT_EQ(image.width, 250);
    EXPECT_EQ(image.height, 70);
    EXPECT_EQ(image.channels, 4);
    EXPECT_EQ(image.layout, 3);  // kDRAWBOT_PixelLayout_32BGR
    ASSERT_NE(image.pixels, nullptr);
    // 250 x 70 pixels x 4 bytes = 70000, so rows carry no padding.
    EXPECT_EQ(FakeHandles::sizes.at(image.pixels), 70000U);
    int width = 0;
    int height = 0;
    const auto rgba = decodeRgba(FRINGELUX_ABOUT_PNG, width, height);
    ASSERT_EQ(width, 250);
    expectExchangedChannels(image, rgba);
    FakeHandles::dispose(image.pixels);
}

TEST(WindowsAboutImage, an_rgb_resource_gives_four_bytes_per_pixel_with_opaque_alpha) {
    const Probe probe("about_probe_rgb.dll");
    DrawbotCachedImage image{};
    ASSERT_EQ(probe.load(image), PF_Err_NONE);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.channels, 4);
    const auto* bgra = static_cast<const unsigned char*>(*image.pixels);
    const unsigned char first[4] = {0, 0, 255, 255};  // red (255, 0, 0) exchanged, alpha 255
    EXPECT_EQ(std::memcmp(bgra, first, 4), 0);
    int width = 0;
    int height = 0;
    expectExchangedChannels(image, decodeRgba(FRINGELUX_ABOUT_RGB_PNG, width, height));
    // 3 x 2 pixels x 4 bytes = 24 bytes; the alpha bytes are at 3, 7, 11, 15, 19 and 23.
    for (std::size_t i = 3; i < 24; i += 4) {
        EXPECT_EQ(bgra[i], 255);
    }
    FakeHandles::dispose(image.pixels);
}

struct FailureCase {
    const char* probe;
    const char* line;
};

class WindowsAboutImageFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WindowsAboutImageFailure, returns_516_after_one_error_line_and_allocates_nothing) {
    const Probe probe(GetParam().probe);
    ASSERT_NE(probe.module(), nullptr);
    DrawbotCachedImage image{};
    EXPECT_EQ(probe.load(image), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(image.pixels, nullptr);
    // The map is shared with the other tests, so this also depends on their having disposed of
    // their images.
    EXPECT_TRUE(FakeHandles::sizes.empty());
    std::string log = probe.recentLog();
    // One final newline is removed so that the text can be compared at its end, and so that a
    // newline found further down can only mean a second line.
    if (!log.empty() && log.back() == '\n') {
        log.pop_back();
    }
    EXPECT_NE(log.find("[err] "), std::string::npos) << log;
    // The "] " that closes the log prefix is part of the comparison, so the message must be
    // exactly this text, with nothing before it.
    EXPECT_TRUE(log.ends_with(std::string("] ") + GetParam().line)) << log;
    EXPECT_EQ(log.find('\n'), std::string::npos) << log;  // one line only
}

// Test names may hold only letters, digits and underscores, so the DLL name can't be used whole.
// "about_probe_" has 12 characters, and the next four give "none" and "garb".
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsAboutImageFailure,
    ::testing::Values(FailureCase{"about_probe_none.dll", "Cannot find 'about' resource."},
                      FailureCase{"about_probe_garbage.dll", "Cannot load 'about' image."}),
    [](const auto& param) { return std::string(param.param.probe).substr(12, 4); });

TEST(WindowsAboutImage, loading_leaves_the_module_reference_count_unchanged) {
    const std::string path = besideThisProgram("about_probe_rgba.dll");
    // Loaded by hand and not through Probe, whose destructor would free the module once more after
    // the explicit free below.
    HMODULE module = ::LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    using Load = PF_Err (*)(PF_InData*, DrawbotCachedImage*);
    const auto load =
        reinterpret_cast<Load>(reinterpret_cast<void*>(::GetProcAddress(module, "about_probe_load")));
    const auto own = reinterpret_cast<HMODULE (*)()>(
        reinterpret_cast<void*>(::GetProcAddress(module, "about_probe_module")));
    // The module must find itself and not the test program, or it would look for its resource in
    // the wrong image.
    EXPECT_EQ(own(), module);
    // Several rounds, so that a reference added by each load would pile up and keep the module in
    // memory.
    for (int i = 0; i < 5; ++i) {
        PF_InData in{};
        in.pica_basicP = &g_basic;
        DrawbotCachedImage image{};
        ASSERT_EQ(load(&in, &image), PF_Err_NONE);
        FakeHandles::dispose(image.pixels);
    }
    // One FreeLibrary for the one LoadLibrary unloads it: nothing added a reference.
    ASSERT_NE(::FreeLibrary(module), FALSE);
    // GetModuleHandleA adds no reference of its own, so the question doesn't disturb the count;
    // null means the module is gone.
    EXPECT_EQ(::GetModuleHandleA("about_probe_rgba.dll"), nullptr);
}

}  // namespace
