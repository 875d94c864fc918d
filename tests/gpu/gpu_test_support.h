#pragma once
// Helpers shared by the GPU tests: the current log's text and line counts, exact half-float
// encodings, and a small test pass whose every output pixel the test can predict exactly.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pix_half.h"
#include "webgpu/webgpu_abi.h"

// Part of the implementation's interface that the engine itself never calls; only tests use it,
// to lose the device behind the engine's back.
extern "C" void wgpuDeviceDestroy(WGPUDevice device);

namespace qv::gpu {
class Engine;
}  // namespace qv::gpu

namespace gputest {

// What the platform's adapter choice adds to a successful default start on this machine.
// Linux asks for any backend once. The Windows start asks for Direct3D 12 first, which is not
// available here (Wine): it logs its choice (one info line), warns once about the fallback,
// and the wrapper prints the failed request on standard output (text mode, so CR LF).
struct StartExtras {
    std::size_t infoLines;
    std::size_t warnLines;
    const char* output;
};
#if defined(_WIN32)
inline constexpr StartExtras kStartExtras{1, 1, "Could not get WebGPU adapter: No supported adapters\r\n"};
#else
inline constexpr StartExtras kStartExtras{0, 0, ""};
#endif

// The process's engine, initialised (a start failure fails the calling test).
qv::gpu::Engine& startedEngine();
// Expects the engine not initialised, every handle and the error holder null and both limit
// records undefined.
void expectCleanAndUninitialized(const qv::gpu::Engine& engine);

// The whole current log file of this test process.
std::string logText();
// Number of log lines that contain `needle`.
std::size_t countLogLines(const std::string& needle);
// Number of log lines of one level ("critical", "warn", ...).
std::size_t countLevel(const std::string& level);
// The level of every "[Engine] Device lost:" line of a log text, in order.
std::vector<std::string> deviceLostLevels(const std::string& log);
// Removes the temporary home a child test process kept (FRINGELUX_KEEP_TEST_HOME), given the
// path of its log file inside it.
void removeKeptHomeOf(const std::filesystem::path& logFile);

// Binary16 bits of a float that half precision represents exactly (tests use only such values).
std::uint16_t toHalf(float value);
float fromHalf(std::uint16_t bits);

// Uniform block of the test shader: 48 bytes like the effect's.
struct TestUniforms {
    float scale;
    float bias;
    float pad[10];
};
static_assert(sizeof(TestUniforms) == 48);

// WGSL of the test pass: a full-screen triangle ("vs_main"); "fs_test" samples the source
// at the pixel centre (nearest filtering) and writes (g * scale + bias, r, b, a).
extern const char* const kTestShader;

// The source pattern at (x, y) and the pixel the test pass must produce from it.
qv::dv::PixHalf sourcePixel(int x, int y, int salt);
qv::dv::PixHalf expectedPixel(const qv::dv::PixHalf& source, const TestUniforms& uniforms);

std::vector<qv::dv::PixHalf> sourceFrame(int width, int height, int salt);

// Uploads a source frame, runs the test pass through the engine and reads the result back.
std::vector<qv::dv::PixHalf> renderTestFrame(int width, int height, int salt, const TestUniforms& uniforms);
// The same with another text of the test shader (same entry points and result).
std::vector<qv::dv::PixHalf> renderTestFrame(int width, int height, int salt, const TestUniforms& uniforms,
                                             const std::string& shader);

// First mismatching pixel as text, or empty when `actual` is what the pass must produce.
std::string compareWithExpected(const std::vector<qv::dv::PixHalf>& actual, int width, int height, int salt,
                                const TestUniforms& uniforms);

}  // namespace gputest
