// fringelux-render: renders a PNG through the effect core and writes the result as a PNG.
//
//   fringelux-render [options] <input.png> <output.png>
//
// The frame passes through fringelux::Render in the chosen pixel format with the chosen
// parameter values (the parameter table's defaults otherwise). Exit status: 0 success,
// 1 the GPU or the render failed, 2 bad arguments or an unreadable / unwritable file.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "Logger.h"
#include "ParamDefaults.h"
#include "ParamTable.h"
#include "PixelFormat.h"
#include "Render.h"
#include "SimpleWorld.h"
#include "engine.h"
#include "png_frame.h"

namespace {

// Turns a command line into one rendered frame. parseArguments fills an Options, and run loads the
// PNG, encodes it in the chosen pixel format, renders from one host buffer into another, then
// decodes and saves the result. A usage problem travels as a thrown UsageError, which main prints
// together with this text, while run reports its own failures and returns the exit status. The
// ranges and labels below are written by hand, but the checks use the parameter table, so a change
// to the table must be repeated here.
constexpr const char* kUsage =
    "usage: fringelux-render [options] <input.png> <output.png>\n"
    "\n"
    "Renders an 8- or 16-bit PNG (grey, RGB or RGBA) through the Fringelux effect and writes\n"
    "the result as an 8-bit RGBA PNG.\n"
    "\n"
    "options (defaults are the effect's own):\n"
    "  --format <0-7|name>     pixel format of the frame: AE_U8_ARGB, AE_U16_ARGB, AE_HALF_ARGB,\n"
    "                          AE_F32_ARGB, DV_U8_RGBA, DV_U16_RGBA, DV_HALF_RGBA, DV_F32_RGBA\n"
    "                          (default DV_U8_RGBA, DV_U16_RGBA for 16-bit files)\n"
    "  --samples <1-64>        samples per channel (16)\n"
    "  --strength <0-500>      displacement strength (40)\n"
    "  --separation <0-100>    channel separation (100)\n"
    "  --power <1-8>           edge attraction power (4)\n"
    "  --direction <name|0-2>  Both, Inward or Outward (Inward)\n"
    "  --edge-mode <name|0-3>  Transparency, Mirror Repeat, Clamp to Edge or Repeat (Mirror Repeat)\n"
    "  -h, --help              this text\n";

struct Options {
    std::string input;
    std::string output;
    // Tells an explicit `--format DV_U8_RGBA` from the default of the same value; run picks by the
    // file's bit depth only when this is false.
    bool formatGiven = false;
    PixelFormat format = PixelFormat::DV_U8_RGBA;
    // Starts from the defaults, and parseArguments overwrites only the fields whose options are
    // given.
    FringeluxUniforms uniforms = fringelux::params::defaultUniforms();
};

// A usage problem: message to standard error, exit status 2.
struct UsageError {
    std::string message;
};

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double parseNumber(const std::string& option, const std::string& text, double min, double max) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed: "40px" parses as 40 but stops at the "p", so it is refused.
    // Empty text, a leading space or a leading "+" fails in from_chars itself.
    if (ec != std::errc() || ptr != end) {
        throw UsageError{option + " needs a number, got '" + text + "'"};
    }
    if (value < min || value > max) {
        throw UsageError{option + " must be between " + shortNumber(min) + " and " + shortNumber(max) +
                         ", got " + text};
    }
    return value;
}

// A choice given by its label (case-insensitive) or its 0-based index.
unsigned parseChoice(const std::string& option, const std::string& text, const char* choices) {
    std::vector<std::string> labels;
    std::string current;
    // The loop has no end condition because the terminating zero must still push the last label:
    // "A|B" stores A at the bar and B at the zero. At least one label therefore exists, and
    // `labels.size() - 1` in the error text cannot wrap.
    for (const char* c = choices;; ++c) {
        if (*c == '|' || *c == '\0') {
            labels.push_back(current);
            current.clear();
            if (*c == '\0') {
                break;
            }
        } else {
            current += *c;
        }
    }
    const auto lower = [](std::string s) {
        for (char& ch : s) {
            if (ch >= 'A' && ch <= 'Z') {
                ch = static_cast<char>(ch - 'A' + 'a');
            }
        }
        return s;
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The index must match as text, so "1" picks the second label but "01" matches no index.
        if (lower(labels[i]) == lower(text) || text == std::to_string(i)) {
            return static_cast<unsigned>(i);
        }
    }
    std::string known;
    for (const auto& l : labels) {
        known += (known.empty() ? "" : ", ") + l;
    }
    throw UsageError{option + " must be one of " + known + " (or 0.." + std::to_string(labels.size() - 1) +
                     "), got '" + text + "'"};
}

PixelFormat parseFormat(const std::string& text) {
    // Relies on the eight formats having the values 0 to 7. Names are compared with case here,
    // unlike the labels in parseChoice.
    for (int f = 0; f < 8; ++f) {
        const auto format = static_cast<PixelFormat>(f);
        if (text == pixelFormatName(format) || text == std::to_string(f)) {
            return format;
        }
    }
    throw UsageError{"--format must be 0..7 or a format name, got '" + text + "'"};
}

Options parseArguments(int argc, char** argv) {
    Options options;
    const auto& table = fringelux::kOfxParams;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help ends the process as soon as it is reached, so later arguments go unchecked, but a
        // bad option before it has already thrown.
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // A bare "--" or a single-dash word such as "-x" is not treated as an option and counts as
        // a file name.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            if (i + 1 >= argc) {
                throw UsageError{arg + " needs a value"};
            }
            // The next argument is taken as the value whatever it looks like: `--samples --power`
            // tries to read "--power" as a number and fails.
            const std::string value = argv[++i];
            FringeluxUniforms& u = options.uniforms;
            if (arg == "--format") {
                options.format = parseFormat(value);
                options.formatGiven = true;
            } else if (arg == "--samples") {
                // The number in get is a position in the table, so reordering the table would
                // check this option against another parameter's limits. The same holds for the
                // branches below.
                const auto& e = table.get<1>();
                const double v = parseNumber(arg, value, e.validMin, e.validMax);
                // The round trip through unsigned drops a fraction: 16.5 becomes 16, which
                // differs, and is refused.
                if (v != static_cast<double>(static_cast<unsigned>(v))) {
                    throw UsageError{"--samples must be a whole number, got " + value};
                }
                u.samples = static_cast<unsigned>(v);
            } else if (arg == "--strength") {
                // Limits apply to the number as typed; only afterwards is it divided into the
                // uniform's scale. With a divisor of 100, for example, 40 would be stored as 0.4.
                const auto& e = table.get<2>();
                u.strength = static_cast<float>(
                    parseNumber(arg, value, double{e.validMin}, double{e.validMax}) / double{e.divisor});
            } else if (arg == "--separation") {
                const auto& e = table.get<3>();
                u.overlap = static_cast<float>(
                    parseNumber(arg, value, double{e.validMin}, double{e.validMax}) / double{e.divisor});
            } else if (arg == "--power") {
                const auto& e = table.get<4>();
                u.power = static_cast<float>(parseNumber(arg, value, double{e.validMin}, double{e.validMax}));
            } else if (arg == "--direction") {
                u.direction = parseChoice(arg, value, table.get<5>().choices);
            } else if (arg == "--edge-mode") {
                u.border_type = parseChoice(arg, value, table.get<6>().choices);
            } else {
                throw UsageError{"unknown option " + arg};
            }
            continue;
        }
        positional.push_back(arg);
    }
    // Checked after the loop, so options may stand before, between or after the two file names.
    if (positional.size() != 2) {
        throw UsageError{"expected an input and an output file"};
    }
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

int run(const Options& options) {
    tool::FloatFrame frame;
    std::string error;
    // Loading comes before the engine starts, so an unreadable file gives status 2 without
    // touching the GPU.
    if (!tool::loadPng(options.input, frame, error)) {
        std::fprintf(stderr, "fringelux-render: %s\n", error.c_str());
        return 2;
    }
    const PixelFormat format = options.formatGiven
                                   ? options.format
                                   : (frame.sixteenBit ? PixelFormat::DV_U16_RGBA : PixelFormat::DV_U8_RGBA);

    auto& engine = qv::gpu::Engine::GetInstance();
    try {
        engine.initialize();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fringelux-render: the GPU engine did not start: %s\n", e.what());
        return 1;
    }

    std::vector<std::uint8_t> input = tool::encodeHost(frame, format);
    std::vector<std::uint8_t> output(input.size());
    // Rows are packed without padding, so a 1920-pixel row at 4 bytes per pixel takes 7680 bytes.
    // The product is formed in size_t and narrowed afterwards.
    const auto rowBytes =
        static_cast<std::int32_t>(static_cast<std::size_t>(frame.width) * pixelFormatBytes(format));
    fringelux::SimpleWorld in{frame.width, frame.height, rowBytes, input.data(), 0, 0};
    fringelux::SimpleWorld out{frame.width, frame.height, rowBytes, output.data(), 0, 0};
    // The options are const here, so Render gets the address of a local copy.
    FringeluxUniforms uniforms = options.uniforms;
    // Any result other than 0 counts as failure, and then no output file is written.
    if (fringelux::Render(&in, &out, format, &uniforms) != 0) {
        const std::string warning = engine.getRenderWarning();
        std::fprintf(stderr, "fringelux-render: the frame was not rendered%s%s (details in %s)\n",
                     warning.empty() ? "" : ": ", warning.c_str(),
                     logger::detail::log_path().string().c_str());
        return 1;
    }

    const tool::FloatFrame result = tool::decodeHost(output, frame.width, frame.height, format);
    // A file that cannot be written gives status 2, like an unreadable input, even though the
    // render succeeded.
    if (!tool::savePng(options.output, result, error)) {
        std::fprintf(stderr, "fringelux-render: %s\n", error.c_str());
        return 2;
    }
    std::printf("fringelux-render: %s (%dx%d, %s, %s) -> %s\n", options.input.c_str(), frame.width,
                frame.height, pixelFormatName(format), engine.adapterName.c_str(), options.output.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The log's folder and base name are set before run, whose render failure message prints the
    // log path.
    logger::set_folder("Quorvane");
    logger::set_log_base("com.qov.fringelux_render");
    try {
        // The arguments are parsed completely before run is entered, so a usage error appears
        // before any file is opened.
        return run(parseArguments(argc, argv));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "fringelux-render: %s\n\n%s", e.message.c_str(), kUsage);
        return 2;
    }
}
