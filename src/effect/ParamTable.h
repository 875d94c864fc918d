#pragma once
// The effect's parameter table, defined once for both host adapters.
//
// `fringelux::kParams` is the After Effects list (About panel, browse button, Samples, Strength,
// Separation, Edge Attraction Power, Direction, Edge Mode; host indices 1 to 8 after `build`);
// the After Effects adapter holds it as `PluginManager::kParams`. `fringelux::kOfxParams` is the
// OpenFX list: the same entries without the About panel. Both are inline variables, so every unit
// that includes this header shares one initialisation, done during static initialisation in
// table order. Handles stay -1 until a host's parameter set-up runs `build`.
#include <cstdint>

#include "FringeluxUniforms.h"
#include "UParams.h"

namespace fringelux::params {

// Samples per channel are the loop count of the pass and so what a frame costs; the render
// function holds a block filled by any caller to this bound too.
inline constexpr std::int32_t kSamplesMax = 64;

inline constexpr const char* kDirectionChoices = "Both|Inward|Outward";
inline constexpr const char* kEdgeModeChoices = "Transparency|Mirror Repeat|Clamp to Edge|Repeat";

inline up::CustomParam<FringeluxUniforms> aboutEntry() {
    return up::about<FringeluxUniforms>(100, "About", 250, 90);
}
inline up::ButtonParam browseEntry() {
    return up::button(8, "Browse Qov Plugins", "Check out more!");
}
inline up::IntParam<FringeluxUniforms> samplesEntry() {
    return up::intSlider<FringeluxUniforms, unsigned, 0>(1, &FringeluxUniforms::samples, "Samples", 1,
                                                         kSamplesMax, 16u);
}
inline up::FixedParam<FringeluxUniforms> strengthEntry() {
    return up::fixedSlider<FringeluxUniforms>(2, &FringeluxUniforms::strength, "Strength", 0.0f, 500.0f,
                                              40.0f, 100.0f, 1, 0);
}
inline up::FixedParam<FringeluxUniforms> separationEntry() {
    return up::fixedSlider<FringeluxUniforms>(10, &FringeluxUniforms::overlap, "Separation", 0.0f, 100.0f,
                                              100.0f, 100.0f, 1, 0);
}
inline up::FloatParam<FringeluxUniforms> powerEntry() {
    return up::floatSlider<FringeluxUniforms>(9, &FringeluxUniforms::power, "Edge Attraction Power", 1.0f,
                                              8.0f, 4.0f, 1, 0);
}
inline up::PopupParam<FringeluxUniforms> directionEntry() {
    return up::popup<FringeluxUniforms, unsigned, int, 0>(11, &FringeluxUniforms::direction, "Direction",
                                                          kDirectionChoices, 1);
}
inline up::PopupParam<FringeluxUniforms> edgeModeEntry() {
    return up::popup<FringeluxUniforms, unsigned, int, 0>(7, &FringeluxUniforms::border_type, "Edge Mode",
                                                          kEdgeModeChoices, 1);
}

inline auto makeAeParams() {
    return up::makeSet<FringeluxUniforms>(aboutEntry(), browseEntry(), samplesEntry(), strengthEntry(),
                                          separationEntry(), powerEntry(), directionEntry(), edgeModeEntry());
}

inline auto makeOfxParams() {
    return up::makeSet<FringeluxUniforms>(browseEntry(), samplesEntry(), strengthEntry(), separationEntry(),
                                          powerEntry(), directionEntry(), edgeModeEntry());
}

using AeParamSet = decltype(makeAeParams());
using OfxParamSet = decltype(makeOfxParams());

}  // namespace fringelux::params

namespace fringelux {

inline params::AeParamSet kParams = params::makeAeParams();
inline params::OfxParamSet kOfxParams = params::makeOfxParams();

}  // namespace fringelux
