/*
 * Renders a predictable frame through the engine and checks it bit for bit, and turns the
 * process's log into counts that tests can compare. A frame starts as a pattern computed from
 * position and salt, is uploaded, goes through one pass of the test shader and is read back; the
 * comparison then computes the same pattern again and applies the shader's formula on the CPU.
 * This works because the pattern uses values that half precision holds exactly, and the encoder
 * throws on others. The log helpers read the file anew on each call, so their counts cover
 * everything logged so far and not just the latest step.
 */
#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Logger.h"
#include "TempDir.h"
#include "engine.h"
#include "render_session.h"

namespace gputest {

// Calls initialize() every time, so using it on a running engine adds an "Already initialized"
// line to the log, which matters to tests that count lines. A start failure leaves as the
// exception initialize() throws.
qv::gpu::Engine& startedEngine() {
    auto& engine = qv::gpu::Engine::GetInstance();
    engine.initialize();
    return engine;
}

// Uses EXPECT throughout, so one run reports every field that was left over rather than stopping
// at the first.
void expectCleanAndUninitialized(const qv::gpu::Engine& engine) {
    EXPECT_FALSE(engine.initialized);
    EXPECT_EQ(engine.instance, nullptr);
    EXPECT_EQ(engine.adapter, nullptr);
    EXPECT_EQ(engine.device, nullptr);
    EXPECT_EQ(engine.queue, nullptr);
    EXPECT_EQ(engine.errorCallbackHolder, nullptr);
    EXPECT_TRUE(engine.adapterLimits.isDefault());
    EXPECT_TRUE(engine.deviceLimits.isDefault());
}

std::string logText() {
    return testsupport::readFile(logger::detail::log_path());
}

// Counts lines and not occurrences: a line that holds the needle twice adds one. A message with
// line breaks is searched line by line, so a needle cannot span them.
std::size_t countLogLines(const std::string& needle) {
    std::istringstream in(logText());
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(needle) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

std::size_t countLevel(const std::string& level) {
    // The brackets on both sides and the thread field tie the match to the line's header, so a
    // level word inside a message is not counted.
    return countLogLines("] [" + level + "] [thread ");
}

// Converts by moving bit fields and never rounds. For 1.5F the bits are 0x3FC00000: exponent 127
// becomes 15, mantissa 0x400000 becomes 0x200, and the result is 0x3E00.
std::uint16_t toHalf(float value) {
    // Zero has no normal exponent and would be refused by the range check below. -0.0F also
    // compares equal to zero, so the sign is asked for separately.
    if (value == 0.0F) {
        return std::signbit(value) ? 0x8000 : 0;
    }
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000U;
    // Takes off the bias of a 32-bit float (127) and adds that of a half (15). The type is signed
    // because small values go below zero here.
    const int exponent = static_cast<int>((bits >> 23) & 0xFFU) - 127 + 15;
    const std::uint32_t mantissa = bits & 0x7FFFFFU;
    // Exponents up to 0 would need a subnormal half; 31 and above means 65536 or more, infinity or
    // NaN. The mask covers the 13 low mantissa bits a half has no room for, so 0.1F throws as
    // well.
    if (exponent <= 0 || exponent >= 31 || (mantissa & 0x1FFFU) != 0) {
        throw std::invalid_argument("test value is not an exact normal half");
    }
    return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13));
}

// Accepts all 65536 bit patterns, since every half fits a float exactly, unlike the other
// direction.
float fromHalf(std::uint16_t h) {
    const std::uint32_t sign = (h & 0x8000U) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1FU;
    const std::uint32_t mantissa = h & 0x3FFU;
    if (exponent == 0 && mantissa == 0) {
        return std::bit_cast<float>(sign);
    }
    if (exponent == 0) {  // subnormal
        // Subnormals have no implied leading one, so the value is the mantissa times 2^-24: 0x0200
        // gives 512 * 2^-24 = 2^-15.
        return (sign != 0 ? -1.0F : 1.0F) * std::ldexp(static_cast<float>(mantissa), -24);
    }
    // Infinity if the mantissa is zero, otherwise NaN; 0x7E00 becomes 0x7FC00000.
    if (exponent == 31) {
        return std::bit_cast<float>(sign | 0x7F800000U | (mantissa << 13));
    }
    // The subtraction may wrap because the type is unsigned, but adding 127 brings it back:
    // exponent 1 ends as 113.
    return std::bit_cast<float>(sign | ((exponent - 15 + 127) << 23) | (mantissa << 13));
}

// Vertex indices 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), a triangle that covers the whole
// target. The struct's padding must add up to the 48 bytes of the C++ TestUniforms. Green and red
// change places on output, so a swapped channel shows up.
const char* const kTestShader = R"(
struct TestUniforms {
    scale: f32,
    bias: f32,
    pad0: vec2<f32>,
    pad1: vec4<f32>,
    pad2: vec4<f32>,
};

@group(0) @binding(0) var source: texture_2d<f32>;
@group(0) @binding(1) var nearest: sampler;
@group(0) @binding(2) var<uniform> params: TestUniforms;

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
    let x = f32((index << 1u) & 2u) * 2.0 - 1.0;
    let y = f32(index & 2u) * 2.0 - 1.0;
    return vec4<f32>(x, y, 0.0, 1.0);
}

@fragment
fn fs_test(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
    let size = vec2<f32>(textureDimensions(source));
    let c = textureSampleLevel(source, nearest, position.xy / size, 0.0);
    return vec4<f32>(c.g * params.scale + params.bias, c.r, c.b, c.a);
}
)";

// The divisors are powers of two, so the values are exact halves in [0, 1) as long as the sums are
// not negative. Pixel (3, 2) with salt 1 gives red 4/32, green 5/16, blue 6/8 and alpha 0.
qv::dv::PixHalf sourcePixel(int x, int y, int salt) {
    const auto r = static_cast<float>((x + salt) % 32) / 32.0F;
    const auto g = static_cast<float>((y + 3 * salt) % 16) / 16.0F;
    const auto b = static_cast<float>((x + y + salt) % 8) / 8.0F;
    const auto a = static_cast<float>((3 * x + y + salt) % 4) / 4.0F;
    return {toHalf(r), toHalf(g), toHalf(b), toHalf(a)};
}

// The CPU twin of fs_test: a change to the shader's output must be made here too. Scale and bias
// must keep the result an exact half, or toHalf() throws.
qv::dv::PixHalf expectedPixel(const qv::dv::PixHalf& source, const TestUniforms& uniforms) {
    return {toHalf(fromHalf(source.green) * uniforms.scale + uniforms.bias), source.red, source.blue,
            source.alpha};
}

// Rows follow each other without padding, the layout that the upload and the comparison both index
// by.
std::vector<qv::dv::PixHalf> sourceFrame(int width, int height, int salt) {
    std::vector<qv::dv::PixHalf> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = sourcePixel(x, y, salt);
        }
    }
    return pixels;
}

std::vector<qv::dv::PixHalf> renderTestFrame(int width, int height, int salt, const TestUniforms& uniforms) {
    return renderTestFrame(width, height, salt, uniforms, kTestShader);
}

// The engine must be started already, because creating the session throws otherwise. Input and
// output have the same size, so each target pixel samples exactly one source texel.
std::vector<qv::dv::PixHalf> renderTestFrame(int width, int height, int salt, const TestUniforms& uniforms,
                                             const std::string& shader) {
    auto& engine = qv::gpu::Engine::GetInstance();
    qv::gpu::RenderSession session(engine, width, height);
    auto input = session.createTexture(width, height, WGPUTextureFormat_RGBA16Float);
    const auto pixels = sourceFrame(width, height, salt);
    input.uploadInternal(pixels.data(), width, height, 1, sizeof(qv::dv::PixHalf));
    auto uniformBuffer = session.createUniformBuffer(&uniforms);
    auto sampler = session.createSampler(WGPUFilterMode_Nearest, WGPUAddressMode_ClampToEdge);
    auto output = session.createTexture(width, height, WGPUTextureFormat_RGBA16Float);

    auto builder = engine.createPipelineBuilder();
    // The order of the bind() calls sets the binding numbers and must match the shader: texture 0,
    // sampler 1, uniforms 2.
    builder.shader(shader).entryPoints("vs_main", "fs_test").bind(input).bind(sampler).bind(uniformBuffer);
    builder.execute(output);

    // Filled with a pattern the pass never writes, so untouched pixels show up.
    std::vector<qv::dv::PixHalf> result(pixels.size(), qv::dv::PixHalf{0x7E00, 0x7E00, 0x7E00, 0x7E00});
    output.readback(result.data());
    return result;
}

std::string compareWithExpected(const std::vector<qv::dv::PixHalf>& actual, int width, int height, int salt,
                                const TestUniforms& uniforms) {
    // Checked first, because the loop below indexes by width and height and would run past a
    // shorter vector.
    if (actual.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return "wrong pixel count";
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& got = actual[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
            // Compares raw bits and not float values, so a NaN left from the fill pattern or a
            // zero of the wrong sign counts as a mismatch.
            const auto want = expectedPixel(sourcePixel(x, y, salt), uniforms);
            if (got.red != want.red || got.green != want.green || got.blue != want.blue ||
                got.alpha != want.alpha) {
                std::ostringstream text;
                text << std::hex << "pixel (" << std::dec << x << ", " << y << ") of " << width << "x"
                     << height << std::hex << ": got " << got.red << " " << got.green << " " << got.blue
                     << " " << got.alpha << ", want " << want.red << " " << want.green << " " << want.blue
                     << " " << want.alpha;
                return text.str();
            }
        }
    }
    return {};
}

std::vector<std::string> deviceLostLevels(const std::string& log) {
    std::vector<std::string> levels;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find("[Engine] Device lost: ") == std::string::npos) {
            continue;
        }
        // The level sits between the first "] [" and the next "]". In "[t] [info] [thread" those
        // are at 2 and 9, so substr(5, 4) gives "info". A line without this header still adds an
        // entry, "?", so the number of losses stays right.
        const auto open = line.find("] [");
        const auto close = open == std::string::npos ? open : line.find(']', open + 3);
        levels.push_back(close == std::string::npos ? "?" : line.substr(open + 3, close - open - 3));
    }
    return levels;
}

// Walks upwards and stops at the "home" nearest to the file, then deletes its parent folder with
// everything in it, so the path must lie inside such a temporary home. Without a "home" on the way
// nothing is removed.
void removeKeptHomeOf(const std::filesystem::path& logFile) {
    // The child's temporary home: the folder above "home" in the log file's path.
    for (auto folder = logFile.parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        if (folder.filename() == "home") {
            std::filesystem::remove_all(folder.parent_path());
            return;
        }
    }
}

}  // namespace gputest
