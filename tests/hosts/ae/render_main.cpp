// fringelux-ae-render: renders a picture through an After Effects effect bundle in the test host,
// as After Effects does (smart pre-render, smart render) or Premiere Pro does (render), and writes
// what a user would see as PNG files: the rendered frame, the About panel in the effect controls,
// and one fallback frame (a frame wider than the device allows, scaled down for viewing).
//
//   fringelux-ae-render [--app ae|premiere] [--format argb32|argb64|argb128]
//                       [--param <index>=<value>]... [--out <folder>] <bundle> <input.png>
//
// Parameter values are given by host index as the user sets them: 3 Samples, 4 Strength,
// 5 Separation, 6 Edge Attraction Power, 7 Direction (1 Both, 2 Inward, 3 Outward), 8 Edge Mode
// (1 Transparency, 2 Mirror Repeat, 3 Clamp to Edge, 4 Repeat). Prints where each file is; exits 0
// when every command succeeded and the plug-in left nothing behind.
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AeHost.h"
#include "DrawbotHost.h"
#include "FrameServices.h"
#include "HostLayer.h"
#include "PanelServices.h"

namespace {

namespace fs = std::filesystem;

int usage() {
    std::fprintf(
        stderr,
        "usage: fringelux-ae-render [--app ae|premiere] [--format argb32|argb64|argb128]\n"
        "                           [--param <index>=<value>]... [--out <folder>] <bundle> <input.png>\n");
    return 2;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

bool loadPicture(const std::string& path, Picture& picture) {
    int w = 0, h = 0, n = 0;
    std::unique_ptr<stbi_us, void (*)(void*)> data(stbi_load_16(path.c_str(), &w, &h, &n, 4),
                                                   stbi_image_free);
    if (!data) {
        return false;
    }
    picture.width = w;
    picture.height = h;
    picture.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < picture.rgba.size(); ++i) {
        picture.rgba[i] = static_cast<float>(data.get()[i]) / 65535.0f;
    }
    return true;
}

// The picture into a layer of `width` x `height`, scaled by nearest neighbour.
void fillLayer(aehost::HostLayer& layer, const Picture& picture) {
    for (int y = 0; y < layer.height(); ++y) {
        const int sy = y * picture.height / layer.height();
        for (int x = 0; x < layer.width(); ++x) {
            const int sx = x * picture.width / layer.width();
            const float* p =
                &picture.rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(picture.width) +
                               static_cast<std::size_t>(sx)) *
                              4];
            layer.setRgba(x, y, {p[0], p[1], p[2], p[3]});
        }
    }
}

// A layer as an 8-bit PNG, averaged over `scale` x `scale` blocks.
bool saveLayer(const aehost::HostLayer& layer, const fs::path& file, int scale = 1) {
    aehost::Canvas canvas(layer.width() / scale, layer.height() / scale, {});
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const auto v = layer.rgba(x * scale + dx, y * scale + dy);
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += v[static_cast<std::size_t>(c)];
                    }
                }
            }
            const float n = static_cast<float>(scale * scale);
            canvas.setPixel(x, y, {sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n});
        }
    }
    return canvas.savePng(file.string());
}

PF_PixelFormat formatNamed(const std::string& name) {
    if (name == "argb64") {
        return PF_PixelFormat_ARGB64;
    }
    if (name == "argb128") {
        return PF_PixelFormat_ARGB128;
    }
    return PF_PixelFormat_ARGB32;
}

}  // namespace

int main(int argc, char** argv) {
    aehost::App app = aehost::App::AfterEffects;
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    fs::path out = "out";
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--app" && hasValue) {
            app = std::string(argv[++i]) == "premiere" ? aehost::App::Premiere : aehost::App::AfterEffects;
        } else if (arg == "--format" && hasValue) {
            format = formatNamed(argv[++i]);
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--param" && hasValue) {
            const std::string value = argv[++i];
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos) {
                return usage();
            }
            aehost::setParamValue(std::atoi(value.substr(0, equals).c_str()),
                                  std::atof(value.c_str() + equals + 1));
        } else if (!arg.empty() && arg[0] != '-') {
            positional.push_back(arg);
        } else {
            return usage();
        }
    }
    if (positional.size() != 2) {
        return usage();
    }
    Picture picture;
    if (!loadPicture(positional[1], picture)) {
        std::fprintf(stderr, "fringelux-ae-render: cannot read %s\n", positional[1].c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out, ec);

    bool ok = true;
    const auto check = [&ok](const char* step, PF_Err err) {
        if (err != PF_Err_NONE) {
            std::fprintf(stderr, "fringelux-ae-render: %s returned %d\n", step, err);
            ok = false;
        }
    };
    try {
        aehost::Host host(app);
        host.load(positional[0]);
        check("registration", host.registerPlugin());
        check("global set-up", host.command(PF_Cmd_GLOBAL_SETUP));
        check("parameter set-up", host.command(PF_Cmd_PARAMS_SETUP));

        // The frame, as the host renders it.
        aehost::HostLayer input(format, picture.width, picture.height, 32);
        aehost::HostLayer output(format, picture.width, picture.height, 32);
        fillLayer(input, picture);
        {
            aehost::RenderJob job(input, output);
            if (app == aehost::App::Premiere) {
                check("render", aehost::runRender(host, job));
            } else {
                const aehost::SmartResult result = aehost::runSmartRender(host, job);
                check("smart pre-render", result.preRender);
                check("smart render", result.render);
            }
        }
        const fs::path frameFile = out / "ae-frame.png";
        ok = saveLayer(output, frameFile) && ok;

        // The About panel in the effect controls.
        const fs::path panelFile = out / "ae-about-panel.png";
        {
            aehost::DrawbotHost drawbot(250, 110, {0.16f, 0.16f, 0.16f, 1.0f});
            aehost::PanelEvent event({0, 0, 250, 110});
            check("about panel", event.send(host));
            ok = drawbot.savePng(panelFile.string()) && ok;
        }

        // A frame wider than the device's texture limit: the dimmed copy under the warning plate.
        const fs::path fallbackFile = out / "ae-fallback.png";
        {
            aehost::HostLayer wideInput(PF_PixelFormat_ARGB32, 8256, 1032);
            aehost::HostLayer wideOutput(PF_PixelFormat_ARGB32, 8256, 1032);
            fillLayer(wideInput, picture);
            aehost::RenderJob job(wideInput, wideOutput);
            check("fallback frame", aehost::runSmartRender(host, job).render);
            ok = saveLayer(wideOutput, fallbackFile, 4) && ok;
        }
        // The panel after it: the render warning has its own line.
        const fs::path warnedPanelFile = out / "ae-about-panel-after-fallback.png";
        {
            aehost::DrawbotHost drawbot(250, 110, {0.16f, 0.16f, 0.16f, 1.0f});
            aehost::PanelEvent event({0, 0, 250, 110});
            check("about panel", event.send(host));
            ok = drawbot.savePng(warnedPanelFile.string()) && ok;
        }
        check("global set-down", host.command(PF_Cmd_GLOBAL_SETDOWN));

        std::printf("rendered frame:   %s\n", fs::absolute(frameFile).string().c_str());
        std::printf("About panel:      %s\n", fs::absolute(panelFile).string().c_str());
        std::printf("fallback frame:   %s (8256 x 1032, shown at 1/4)\n",
                    fs::absolute(fallbackFile).string().c_str());
        std::printf("panel after it:   %s\n", fs::absolute(warnedPanelFile).string().c_str());
        for (const auto& line : host.report()) {
            std::printf("left behind: %s\n", line.c_str());
            ok = false;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fringelux-ae-render: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
