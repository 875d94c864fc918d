#pragma once
// `up::OFXBuilder`: the parameter framework's builder for OpenFX hosts.
//
// Each operation defines one host parameter on the image-effect descriptor of the context being
// described, under the entry's unique name, with label, short and long label set to the entry's
// name, and returns its handle: the builder's count, which then increments (0 to 6 for the
// OpenFX set). Fixed sliders show the divided values (each quotient computed in single
// precision); choice lists come from the entry's '|'-joined choices. Host failures throw
// OFX::Exception::Suite. One builder serves one describe-in-context call on one thread.
#include <string>
#include <vector>

#include "ofxsDescriptors.h"

namespace up {

class OFXBuilder {
public:
    explicit OFXBuilder(OFX::ImageEffectDescriptor& desc) : desc_(desc) {}

    int button(unsigned id, std::string uniqueName, const char* name, const char* label);
    int intSlider(unsigned id, std::string uniqueName, const char* name, int validMin, int validMax,
                  int sliderMin, int sliderMax, unsigned defaultValue);
    int fixedSlider(unsigned id, std::string uniqueName, const char* name, float validMin, float validMax,
                    float sliderMin, float sliderMax, float defaultValue, float divisor, int precision);
    int floatSlider(unsigned id, std::string uniqueName, const char* name, float validMin, float validMax,
                    float sliderMin, float sliderMax, float defaultValue, int precision, short flags);
    int popup(unsigned id, std::string uniqueName, const char* name, const char* choices, int defaultValue);

    int count() const { return count_; }

private:
    int next() { return count_++; }

    OFX::ImageEffectDescriptor& desc_;
    int count_ = 0;
};

// The pieces of a '|'-joined choices text: none for an empty text, no empty last piece after a
// trailing '|', an empty piece between two '|' in a row.
std::vector<std::string> splitChoices(const std::string& choices);

}  // namespace up
