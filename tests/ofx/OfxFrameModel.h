#pragma once
// Frames of the OpenFX host tests against the tests' CPU model of the pass: the host-side
// parameter values of a render and the uniforms they must reach the shader as, a smooth picture
// in the host's frame, that frame as the GPU receives it, and the largest channel difference of
// a host frame from a model frame; and a clip that hands a frame out.
#include <string>

#include "FringeluxUniforms.h"
#include "Host.h"
#include "ShaderModel.h"

namespace ofxtest {

struct Settings {
    int samples = 12;
    double strength = 0.4;
    double separation = 0.8;
    double power = 3.0;
    int direction = 0;  // "Both"
    int edgeMode = 2;   // "Clamp to Edge"
};

FringeluxUniforms uniformsOf(const Settings& s, int width, int height);
void applySettings(ofxhost::Effect& instance, const Settings& s);

// Hands `frame` out from the instance's clip `name`, with its depth and components.
void setClip(ofxhost::Effect& instance, const char* name, ofxhost::Frame frame);

// A smooth picture in the host's frame (memory rows in order), alpha included.
ofxhost::Frame pattern(const std::string& depth, int width, int height, int padding, double phase = 0.0);
// The frame as the GPU receives it: the host's values in memory row order, half-quantised.
effecttest::Frame modelInput(const ofxhost::Frame& frame);
double largestDifference(const ofxhost::Frame& output, const effecttest::Frame& expected);

}  // namespace ofxtest
