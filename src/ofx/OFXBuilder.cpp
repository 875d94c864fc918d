/*
 * Turns parameter entries into host parameters: each operation defines one on the descriptor,
 * fills in labels, limits and default, and ends in `next()`, so handles follow the order of the
 * calls. The ids are ignored, since the host knows a parameter by its unique name. Both kinds of
 * double slider take their step from `incrementFor`, and `popup` gets its options from
 * `splitChoices`.
 */
#include "OFXBuilder.h"

#include <cmath>
#include <sstream>

namespace up {
namespace {

// 10 to the power -precision, the step of a slider showing `precision` decimals.
double incrementFor(int precision) {
    // Precision 2 gives 0.01 and precision 0 gives 1.
    return std::pow(10.0, -static_cast<double>(precision));
}

// A double parameter with labels, default, bounds (shown the same) and the step of `precision`.
OFX::DoubleParamDescriptor* defineDouble(OFX::ImageEffectDescriptor& desc, const std::string& uniqueName,
                                         const char* name, double defaultValue, double minimum,
                                         double maximum, double displayMinimum, double displayMaximum,
                                         int precision) {
    OFX::DoubleParamDescriptor* param = desc.defineDoubleParam(uniqueName);
    param->setLabels(name, name, name);
    param->setDefault(defaultValue);
    param->setRange(minimum, maximum);
    param->setDisplayRange(displayMinimum, displayMaximum);
    param->setIncrement(incrementFor(precision));
    return param;
}

}  // namespace

// `getline` drops each '|' and stops once the text is used up, so "A||B|" gives "A", "" and "B".
std::vector<std::string> splitChoices(const std::string& choices) {
    std::vector<std::string> pieces;
    std::istringstream stream(choices);
    for (std::string piece; std::getline(stream, piece, '|');) {
        pieces.push_back(piece);
    }
    return pieces;
}

int OFXBuilder::button(unsigned /*id*/, std::string uniqueName, const char* name, const char* label) {
    // The group needs a name of its own beside the button's: "go" is placed in "go_grp".
    OFX::GroupParamDescriptor* group = desc_.defineGroupParam(uniqueName + "_grp");
    group->setLabel(label);
    group->setOpen(true);
    OFX::PushButtonParamDescriptor* param = desc_.definePushButtonParam(uniqueName);
    param->setLabels(name, name, name);
    param->setHint(label);
    param->setParent(*group);
    // One handle covers both definitions; the group is not counted.
    return next();
}

int OFXBuilder::intSlider(unsigned /*id*/, std::string uniqueName, const char* name, int validMin,
                          int validMax, int sliderMin, int sliderMax, unsigned defaultValue) {
    OFX::IntParamDescriptor* param = desc_.defineIntParam(uniqueName);
    param->setLabels(name, name, name);
    param->setRange(validMin, validMax);
    param->setDisplayRange(sliderMin, sliderMax);
    param->setDefault(static_cast<int>(defaultValue));
    return next();
}

int OFXBuilder::fixedSlider(unsigned /*id*/, std::string uniqueName, const char* name, float validMin,
                            float validMax, float sliderMin, float sliderMax, float defaultValue,
                            float divisor, int precision) {
    OFX::DoubleParamDescriptor* param = desc_.defineDoubleParam(uniqueName);
    param->setLabels(name, name, name);
    // Default and limits are divided in float before widening, so a default equal to a limit still
    // equals it afterwards. The divisor must not be zero.
    param->setDefault(static_cast<double>(defaultValue / divisor));
    param->setRange(static_cast<double>(validMin / divisor), static_cast<double>(validMax / divisor));
    param->setDisplayRange(static_cast<double>(sliderMin / divisor),
                           static_cast<double>(sliderMax / divisor));
    // The step is not divided, because precision counts decimals of the divided value: with
    // divisor 10 and precision 1, a step of 0.1 is one undivided unit.
    param->setIncrement(incrementFor(precision));
    return next();
}

int OFXBuilder::floatSlider(unsigned /*id*/, std::string uniqueName, const char* name, float validMin,
                            float validMax, float sliderMin, float sliderMax, float defaultValue,
                            int precision, short flags) {
    OFX::DoubleParamDescriptor* param =
        defineDouble(desc_, uniqueName, name, static_cast<double>(defaultValue),
                     static_cast<double>(validMin), static_cast<double>(validMax),
                     static_cast<double>(sliderMin), static_cast<double>(sliderMax), precision);
    // Only the lowest bit matters here: flags 1 and 3 set the scale type, 2 does not. Default and
    // limits stay as given.
    if ((flags & 1) != 0) {
        param->setDoubleType(OFX::eDoubleTypeScale);
    }
    return next();
}

int OFXBuilder::popup(unsigned /*id*/, std::string uniqueName, const char* name, const char* choices,
                      int defaultValue) {
    OFX::ChoiceParamDescriptor* param = desc_.defineChoiceParam(uniqueName);
    param->setLabels(name, name, name);
    // A null text is replaced by an empty one, as a std::string cannot be built from null; the
    // popup then has no options.
    for (const std::string& option : splitChoices(choices != nullptr ? choices : "")) {
        param->appendOption(option);
    }
    // The index counts from 0 in the order appended, and empty pieces take a place too: with
    // "A||B", 2 selects "B".
    param->setDefault(defaultValue);
    return next();
}

}  // namespace up
