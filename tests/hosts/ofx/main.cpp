// fringelux-ofx-host: renders a PNG through an OpenFX bundle, as an OpenFX host would.
//
//   fringelux-ofx-host <plug-in folder> <input.png> <output.png>
//                      [--depth byte|short|half|float] [--context Filter|General]
//                      [--padding <bytes per row>] [--param <name>=<value>]...
//
// The folder is searched for a *.ofx.bundle. The host loads it, describes it, creates one
// instance with the input as "Source", sets the given parameters (numbers; choice parameters take
// the option index) and renders the whole frame into "Output", which is written as 8-bit RGBA.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "Host.h"

namespace {

// Turns command-line arguments into one OpenFX render and a PNG. The input is decoded to 16-bit
// RGBA, flipped into a bottom-up frame and attached to the instance's clips; after the render the
// output frame is flipped back and reduced to 8 bits. The host steps depend on their order: load,
// describe, describe in context, create, render, destroy, unload. Failures found along the way go
// through one helper that gives exit code 1, while too few arguments give 2.
int fail(const std::string& message) {
    std::fprintf(stderr, "fringelux-ofx-host: %s\n", message.c_str());
    return 1;
}

// Matches exactly, including case, so "Float" gives null, which main turns into an error before
// the image or the bundle is touched.
const char* depthString(const std::string& name) {
    if (name == "byte") {
        return kOfxBitDepthByte;
    }
    if (name == "short") {
        return kOfxBitDepthShort;
    }
    if (name == "half") {
        return kOfxBitDepthHalf;
    }
    if (name == "float") {
        return kOfxBitDepthFloat;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: fringelux-ofx-host <plug-in folder> <input.png> <output.png> [--depth "
            "byte|short|half|float] [--context Filter|General] [--padding N] [--param name=value]...\n");
        return 2;
    }
    std::string depthName = "float";
    std::string context = "Filter";
    int padding = 0;
    std::vector<std::pair<std::string, std::string>> params;
    // Arguments 1 to 3 are the positional ones. Each option takes the argument after it as its
    // value, so an option in last place is refused before its name is even looked at.
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return fail("missing value after " + option);
        }
        const std::string value = argv[++i];
        if (option == "--depth") {
            depthName = value;
        } else if (option == "--context") {
            context = value;
        } else if (option == "--padding") {
            padding = std::atoi(value.c_str());
        } else if (option == "--param") {
            // Splits at the first equals sign: "a=b=c" becomes name "a" with value "b=c". Repeated
            // names stay in order, so the last one given wins when they are applied.
            const auto equals = value.find('=');
            if (equals == std::string::npos) {
                return fail("--param takes name=value");
            }
            params.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            return fail("unknown option " + option);
        }
    }
    const char* depth = depthString(depthName);
    if (depth == nullptr || padding < 0) {
        return fail("bad --depth or --padding");
    }
    const std::string contextName = "OfxImageEffectContext" + context;

    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 forces RGBA whatever the file holds. An 8-bit file is widened to the full 16-bit
    // range, so 255 arrives as 65535 and later becomes exactly 1.0.
    stbi_us* pixels = stbi_load_16(argv[2], &width, &height, &channels, 4);
    if (pixels == nullptr) {
        return fail(std::string("cannot read ") + argv[2]);
    }

    ofxhost::Host host;
    std::string error;
    if (!host.loadBundle(argv[1], error)) {
        stbi_image_free(pixels);
        return fail(error);
    }
    OfxStatus status = host.load();
    ofxhost::Effect* instance = nullptr;
    // Each stage runs only if the one before returned kOfxStatOK. Otherwise the instance stays
    // null and the single check below reports the status that stopped the chain.
    if (status == kOfxStatOK) {
        status = host.describe();
    }
    if (status == kOfxStatOK) {
        status = host.describeInContext(contextName);
    }
    if (status == kOfxStatOK) {
        instance = host.createInstance(contextName, &status);
    }
    if (instance == nullptr) {
        stbi_image_free(pixels);
        return fail("the plug-in refused to start (status " + std::to_string(status) + ")");
    }

    // OpenFX rows go up from the bottom: PNG row 0 becomes the top row of the image.
    ofxhost::Frame source(depth, width, height, padding);
    // Offset of one channel in a tightly packed RGBA buffer whose row 0 is at the top. With width
    // 10, (3, 2, 1) gives (2 * 10 + 3) * 4 + 1 = 93. The operands are widened first so that the
    // product is not computed in int.
    const auto index = [width](int x, int y, int c) {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4 +
               static_cast<std::size_t>(c);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                source.set(x, height - 1 - y, c, pixels[index(x, y, c)] / 65535.0);
            }
        }
    }
    stbi_image_free(pixels);
    for (const char* clipName : {"Source", "Output"}) {
        ofxhost::Clip* clip = instance->clip(clipName);
        // Comparing with a std::string compares the text, not the pointers. Both frames share
        // depth, size and padding, and the depth property set next has to agree with them.
        clip->frame =
            clipName == std::string("Source") ? source : ofxhost::Frame(depth, width, height, padding);
        clip->props->setString(kOfxImageEffectPropPixelDepth, depth);
    }
    for (const auto& [name, value] : params) {
        ofxhost::Param* param = instance->param(name);
        if (param == nullptr) {
            return fail("no parameter " + name);
        }
        // Both number fields are filled because the parameter's type is not looked at here: "2.7"
        // stores 2 as the integer and 2.7 as the double.
        param->intValue = std::atoi(value.c_str());
        param->doubleValue = std::atof(value.c_str());
    }

    status = host.render(*instance, 0.0, {0, 0, width, height});
    if (status != kOfxStatOK) {
        return fail("render failed (status " + std::to_string(status) + ")");
    }
    // This refers to the frame held by the clip, so the pixels must be copied out before the
    // instance is destroyed.
    const ofxhost::Frame& output = instance->clip("Output")->frame;
    // Row number height is one past the last row, so its offset equals the whole buffer size,
    // width * height * 4.
    std::vector<unsigned char> rgba(index(0, height, 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Float output may lie outside 0 to 1, and converting such a value to unsigned
                // char would be undefined, so it is clamped first. Adding 0.5 rounds to nearest:
                // 0.5 becomes 128, and 1.0 becomes 255.
                const double v = std::min(std::max(output.get(x, height - 1 - y, c), 0.0), 1.0);
                rgba[index(x, y, c)] = static_cast<unsigned char>(v * 255.0 + 0.5);
            }
        }
    }
    host.destroyInstance(*instance);
    host.unload();
    if (stbi_write_png(argv[3], width, height, 4, rgba.data(), width * 4) == 0) {
        return fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
