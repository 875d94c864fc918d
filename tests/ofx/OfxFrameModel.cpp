/*
 * Builds matching inputs for the plug-in and for a reference model of the effect, then measures
 * how far their results differ. One Settings value feeds both sides: applySettings writes it to
 * the instance's parameters, uniformsOf turns it into the uniform block. A frame from pattern can
 * go to the host through setClip and to the model through modelInput, and largestDifference
 * compares the output with the model's frame.
 */
#include "OfxFrameModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "HalfFloat.h"

namespace ofxtest {

FringeluxUniforms uniformsOf(const Settings& s, int width, int height) {
    FringeluxUniforms u{};
    u.samples = static_cast<std::uint32_t>(s.samples);
    u.strength = static_cast<float>(s.strength);
    u.overlap = static_cast<float>(s.separation);
    u.power = static_cast<float>(s.power);
    u.direction = static_cast<std::uint32_t>(s.direction);
    u.border_type = static_cast<std::uint32_t>(s.edgeMode);
    u.resolution = {static_cast<float>(width), static_cast<float>(height)};
    u.pix_size = {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    return u;
}

void applySettings(ofxhost::Effect& instance, const Settings& s) {
    instance.param("param_1_samples")->intValue = s.samples;
    instance.param("param_2_strength")->doubleValue = s.strength;
    instance.param("param_10_separation")->doubleValue = s.separation;
    instance.param("param_9_edge_attraction_power")->doubleValue = s.power;
    instance.param("param_11_direction")->intValue = s.direction;
    instance.param("param_7_edge_mode")->intValue = s.edgeMode;
}

// The frame is moved in last, because its depth and components are read for the clip's properties
// first.
void setClip(ofxhost::Effect& instance, const char* name, ofxhost::Frame frame) {
    ofxhost::Clip* clip = instance.clip(name);
    clip->props->setString(kOfxImageEffectPropPixelDepth, frame.depth);
    clip->props->setString(kOfxImageEffectPropComponents, frame.components);
    clip->frame = std::move(frame);
}

// Sampling at pixel centres keeps every channel between 0.1 and 1: with width 4, x = 0 gives u =
// 0.125 and red 0.2.
ofxhost::Frame pattern(const std::string& depth, int width, int height, int padding, double phase) {
    ofxhost::Frame frame(depth, width, height, padding);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            const double v = (y + 0.5) / height;
            frame.set(x, y, 0, 0.1 + 0.8 * u);
            frame.set(x, y, 1, 0.5 + 0.4 * std::sin(6.0 * u + 4.0 * v + phase));
            frame.set(x, y, 2, 0.9 - 0.7 * v);
            frame.set(x, y, 3, 0.6 + 0.4 * std::cos(3.0 * u * v));
        }
    }
    return frame;
}

effecttest::Frame modelInput(const ofxhost::Frame& frame) {
    effecttest::Frame model{
        frame.width, frame.height,
        std::vector<effecttest::Rgba>(static_cast<std::size_t>(frame.width * frame.height))};
    // Passes each value through half precision, so the model starts from rounded input: 0.1
    // becomes about 0.099976.
    auto q = [](double v) {
        return static_cast<double>(ofxhost::halfToFloat(ofxhost::floatToHalf(static_cast<float>(v))));
    };
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            model.at(x, y) = {q(frame.get(x, y, 0)), q(frame.get(x, y, 1)), q(frame.get(x, y, 2)),
                              q(frame.get(x, y, 3))};
        }
    }
    return model;
}

// Loops over the output's size, so expected must be at least as large; an empty output gives 0.
double largestDifference(const ofxhost::Frame& output, const effecttest::Frame& expected) {
    double largest = 0.0;
    for (int y = 0; y < output.height; ++y) {
        for (int x = 0; x < output.width; ++x) {
            const effecttest::Rgba& e = expected.at(x, y);
            const double channels[] = {e.r, e.g, e.b, e.a};
            for (int c = 0; c < 4; ++c) {
                largest = std::max(largest, std::fabs(output.get(x, y, c) - channels[c]));
            }
        }
    }
    return largest;
}

}  // namespace ofxtest
