// The render tool end to end: PNG files in a temporary folder, the real device.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "VulkanDriver.h"

#ifndef FRINGELUX_RENDER_TOOL
#error "FRINGELUX_RENDER_TOOL must name the render tool"
#endif
#ifndef FRINGELUX_EFFECT_TSAN_SUPPRESSIONS
#error "FRINGELUX_EFFECT_TSAN_SUPPRESSIONS must name tests/effect/tsan.supp"
#endif
#ifndef FRINGELUX_SAMPLE_IMAGE
#error "FRINGELUX_SAMPLE_IMAGE must name the sample image"
#endif

namespace {

// The status stays -1 if the tool could not be started or did not exit normally, which no test
// accepts as a result.
struct ToolRun {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs the tool with arguments that the tests build themselves (no outside input). Under
// ThreadSanitizer the tool gets the tests' suppressions (harmless in other builds).
ToolRun runTool(const std::string& arguments, const std::string& environment = "") {
    // The extra assignments stand before the program name, where env reads them as variables.
    // Error output joins standard output, so tests can search one string for messages from either.
    const std::string command = "env TSAN_OPTIONS=suppressions=" FRINGELUX_EFFECT_TSAN_SUPPRESSIONS " " +
                                environment + " '" + FRINGELUX_RENDER_TOOL + "' " + arguments + " 2>&1";
    ToolRun run;
    // The command goes through a shell, so callers must quote their paths.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    // A line longer than 4095 characters arrives in pieces that are simply joined. Reading to the
    // end also keeps the tool from blocking on a full pipe.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        run.output += buffer.data();
    }
    const int raw = ::pclose(pipe);
    // The value from pclose is a wait status, not the exit code, and has to be unpacked first.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Single quotes keep spaces and other shell characters literal; the path itself must not contain a
// single quote.
std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// A minimal PNG writer (stored deflate blocks) for 16-bit and grey test files.
void appendU32(std::string& out, std::uint32_t v) {
    // PNG stores numbers with the highest byte first: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

// The CRC-32 that PNG uses, one bit at a time: it starts with all ones and is inverted at the end.
// For the four letters IEND alone it gives 0xAE426082.
std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise spread
        // ones into the upper bits.
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

// The length counts the body only, while the checksum covers type and body. The type must have
// four characters, as exactly four are read.
void appendChunk(std::string& png, const char* type, const std::string& body) {
    appendU32(png, static_cast<std::uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    png += typed;
    appendU32(png, crc32(typed));
}

// The bit depth must be 8 or 16, and the channel count must fit the colour type: 1 for type 0, 3
// for type 2 and 4 for type 6.
std::string pngFile(int width, int height, int bitDepth, int colourType, int channels) {
    const int bytesPerSample = bitDepth / 8;
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Each channel gets a different ramp. Pixel (1, 0), channel 1 gives 4099 + 20000 =
                // 24099, or 0x5E23: a 16-bit file stores 5E 23, an 8-bit file only the low byte
                // 23.
                const auto value = static_cast<std::uint32_t>((x * 4099 + y * 9001 + c * 20000) % 65536);
                if (bytesPerSample == 2) {
                    raw += static_cast<char>(value >> 8);
                }
                raw += static_cast<char>(value & 0xFF);
            }
        }
    }
    std::string zlib = "\x78\x01";
    // A stored block holds at most 65535 bytes, so larger data is split. The test for position 0
    // gives empty data one block too, since the stream needs a final one.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(n & 0xFF);
        zlib += static_cast<char>(n >> 8);
        // The length is followed by its complement, both low byte first, unlike the PNG fields.
        // The 16-bit RGBA test file has 24 * (1 + 320) = 7704 bytes, stored as 18 1E E7 E1.
        zlib += static_cast<char>(~n & 0xFF);
        zlib += static_cast<char>((~n >> 8) & 0xFF);
        zlib += raw.substr(pos, n);
        pos += n;
        if (last) {
            break;
        }
    }
    // This is the Adler-32 checksum that ends a zlib stream. It covers the uncompressed bytes,
    // filter bytes included, but not the block headers.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521u;
        b = (b + a) % 65521u;
    }
    appendU32(zlib, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendU32(header, static_cast<std::uint32_t>(width));
    appendU32(header, static_cast<std::uint32_t>(height));
    header += static_cast<char>(bitDepth);
    header += static_cast<char>(colourType);
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first zero and the header would be three bytes short.
    header += std::string("\0\0\0", 3);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", "");
    return png;
}

TEST(RenderTool, RendersTheSampleInEveryFormat) {
    testsupport::TempDir dir;
    // Half of the formats are given by name and half by number, so both spellings of the option
    // are covered.
    for (const char* format :
         {"AE_U8_ARGB", "AE_U16_ARGB", "AE_HALF_ARGB", "AE_F32_ARGB", "4", "5", "6", "7"}) {
        const auto out = dir.path() / (std::string(format) + ".png");
        const ToolRun run = runTool(std::string("--format ") + format + " " + quoted(FRINGELUX_SAMPLE_IMAGE) +
                                    " " + quoted(out));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_GT(std::filesystem::file_size(out), 1000u) << format;
    }
}

TEST(RenderTool, ReadsSixteenBitAndGreyFiles) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        int bitDepth, colourType, channels;
        const char* expectFormat;
    };
    // No format is passed, so the tool has to choose by the file's bit depth: 16-bit files take
    // DV_U16_RGBA and 8-bit files DV_U8_RGBA, with or without colour or alpha.
    for (const Case& c : {Case{"rgba16", 16, 6, 4, "DV_U16_RGBA"}, Case{"rgb16", 16, 2, 3, "DV_U16_RGBA"},
                          Case{"grey8", 8, 0, 1, "DV_U8_RGBA"}, Case{"rgb8", 8, 2, 3, "DV_U8_RGBA"}}) {
        const auto in = dir.path() / (std::string(c.name) + ".png");
        testsupport::writeFile(in, pngFile(40, 24, c.bitDepth, c.colourType, c.channels));
        const auto out = dir.path() / (std::string(c.name) + "-out.png");
        const ToolRun run = runTool("--strength 200 --direction Both " + quoted(in) + " " + quoted(out));
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.expectFormat), std::string::npos) << run.output;
        EXPECT_TRUE(std::filesystem::exists(out)) << c.name;
    }
}

TEST(RenderTool, BadArgumentsAndFilesGiveAMessageAndExitStatusTwo) {
    testsupport::TempDir dir;
    const auto out = dir.path() / "out.png";
    const std::string sample = quoted(FRINGELUX_SAMPLE_IMAGE);
    struct Case {
        std::string arguments;
        const char* message;
    };
    // Each entry has a single mistake, so the message found must come from that one check.
    const Case cases[] = {
        {"--strength 900 " + sample + " " + quoted(out), "--strength must be between 0 and 500"},
        {"--samples 0 " + sample + " " + quoted(out), "--samples must be between 1 and 64"},
        {"--samples 2.5 " + sample + " " + quoted(out), "--samples must be a whole number"},
        {"--power abc " + sample + " " + quoted(out), "--power needs a number"},
        {"--direction sideways " + sample + " " + quoted(out),
         "--direction must be one of Both, Inward, Outward"},
        {"--edge-mode 9 " + sample + " " + quoted(out), "--edge-mode must be one of"},
        {"--format 8 " + sample + " " + quoted(out), "--format must be 0..7"},
        {"--colour red " + sample + " " + quoted(out), "unknown option --colour"},
        {sample, "expected an input and an output file"},
        {sample + " " + quoted(out) + " --samples", "--samples needs a value"},
        {quoted(dir.path() / "missing.png") + " " + quoted(out), "cannot read PNG"},
        {quoted(dir.path()) + " " + quoted(out), "cannot read PNG"},
        {sample + " " + quoted(dir.path() / "no-such-folder" / "out.png"), "cannot write PNG"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // The signature is right and only the data behind it is not, so this fails later than a file
    // that is no PNG at all.
    testsupport::writeFile(dir.path() / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    const ToolRun broken = runTool(quoted(dir.path() / "broken.png") + " " + quoted(out));
    EXPECT_EQ(broken.status, 2) << broken.output;
    // Nearly all the cases share this output path, so one check at the end shows that none of them
    // left a file there.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(RenderTool, WithoutAGpuItFailsWithStatusOne) {
    testsupport::TempDir dir;
    const auto out = dir.path() / "out.png";
    // No Vulkan driver: Dawn offers only its Null backend, which the engine refuses.
    const ToolRun run = runTool(quoted(FRINGELUX_SAMPLE_IMAGE) + " " + quoted(out),
                                testsupport::vulkanDriverAssignments(testsupport::kNoVulkanDriver));
    // Status 1 sets a machine that cannot render apart from wrong arguments or files, which give
    // 2.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("the GPU engine did not start"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(RenderTool, HelpListsTheOptions) {
    // Help needs no file names and counts as success, although a missing output file is otherwise
    // an error.
    const ToolRun run = runTool("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("--edge-mode"), std::string::npos);
}

}  // namespace
