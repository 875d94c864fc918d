#pragma once
// Helpers of the GPU tests: the started engine, synthetic frames, host images in any pixel
// format and one call of fringelux::Render on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FringeluxUniforms.h"
#include "PixelFormat.h"
#include "ShaderModel.h"
#include "SimpleWorld.h"

namespace effecttest {

// Starts the engine once per process (every test is its own process).
class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// A smooth test frame: gradients and gentle waves in every channel, alpha included.
Frame smoothFrame(int width, int height, bool opaque = false);

// A host image of `format` with `padding` bytes after each row (filled with 0xEE).
struct HostImage {
    PixelFormat format;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> bytes;

    HostImage(PixelFormat pixelFormat, int w, int h, std::size_t padding = 16);
    static HostImage from(const Frame& frame, PixelFormat format, std::size_t padding = 16);

    fringelux::SimpleWorld world(int originX = 0, int originY = 0);
    Frame toFrame() const;  // channel values as floats (integer formats scaled to 0..1)
    bool paddingIntact() const;
};

// The values the GPU receives for `frame` in `format` (after conversion to half floats).
Frame asUploaded(const Frame& frame, PixelFormat format);

// Renders `input` into a fresh output image of the same size and format; returns the result.
int renderImage(HostImage& input, HostImage& output, FringeluxUniforms uniforms);

// Largest channel difference between two frames of one size, and where it is.
struct Difference {
    double value = 0.0;
    int x = -1;
    int y = -1;
};
Difference largestDifference(const Frame& a, const Frame& b);

// The whole log file of this process.
std::string logText();

// True when a line of the log at `level` ("info", "err", ...) contains `message`.
bool hasLogLine(const std::string& level, const std::string& message);

}  // namespace effecttest
