/*
 * Describes an effect, its clips and its parameters to the host by writing properties on handles
 * the host supplies. `ImageEffectDescriptor` obtains its own property set on construction, and its
 * define calls ask the host for a new clip or parameter, wrap the returned property set and keep
 * the wrapper. The raw pointers they return are not owned by the caller and live no longer than
 * the effect descriptor. List properties are filled one element at a time through a counter per
 * list. The suites must be loaded first, and a failed host call surfaces as `Exception::Suite`.
 */
#include "ofxsDescriptors.h"

namespace OFX {

void ParamDescriptor::setLabel(const std::string& label) {
    props_.propSetString(kOfxPropLabel, label);
}
// The plain label is mandatory and throws on any failure; the short and long ones are skipped when
// the host doesn't know these properties.
void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
    props_.propSetString(kOfxPropLabel, label);
    props_.propSetStringOptional(kOfxPropShortLabel, shortLabel);
    props_.propSetStringOptional(kOfxPropLongLabel, longLabel);
}
void ParamDescriptor::setHint(const std::string& hint) {
    props_.propSetString(kOfxParamPropHint, hint);
}
// The link is made by name, so what the host receives is the group's name and not its handle.
void ParamDescriptor::setParent(const GroupParamDescriptor& group) {
    props_.propSetString(kOfxParamPropParent, group.getName());
}

void IntParamDescriptor::setDefault(int value) {
    props_.propSetInt(kOfxParamPropDefault, value);
}
// Two separate writes, with the values passed on as given. If the second throws, the minimum is
// already set.
void IntParamDescriptor::setRange(int minimum, int maximum) {
    props_.propSetInt(kOfxParamPropMin, minimum);
    props_.propSetInt(kOfxParamPropMax, maximum);
}
// The range a host's control offers, kept apart from the limits on the value set by `setRange`.
void IntParamDescriptor::setDisplayRange(int minimum, int maximum) {
    props_.propSetInt(kOfxParamPropDisplayMin, minimum);
    props_.propSetInt(kOfxParamPropDisplayMax, maximum);
}

void DoubleParamDescriptor::setDefault(double value) {
    props_.propSetDouble(kOfxParamPropDefault, value);
}
void DoubleParamDescriptor::setRange(double minimum, double maximum) {
    props_.propSetDouble(kOfxParamPropMin, minimum);
    props_.propSetDouble(kOfxParamPropMax, maximum);
}
void DoubleParamDescriptor::setDisplayRange(double minimum, double maximum) {
    props_.propSetDouble(kOfxParamPropDisplayMin, minimum);
    props_.propSetDouble(kOfxParamPropDisplayMax, maximum);
}
void DoubleParamDescriptor::setIncrement(double increment) {
    props_.propSetDouble(kOfxParamPropIncrement, increment);
}
// Translates before writing, so a value without a string throws and leaves the property as it was.
// The null test also keeps nullptr from being converted to a std::string.
void DoubleParamDescriptor::setDoubleType(DoubleTypeEnum type) {
    const char* text = mapDoubleTypeEnumToStr(type);
    if (text == nullptr) {
        throw Exception::Suite(kOfxStatErrValue, "unknown double type");
    }
    props_.propSetString(kOfxParamPropDoubleType, text);
}

// Each call writes the next element of the option list: with `options_` at 2 the label goes to
// index 2 and the counter becomes 3. The order of calls is therefore the order of the choices.
void ChoiceParamDescriptor::appendOption(const std::string& label) {
    props_.propSetString(kOfxParamPropChoiceOption, label, options_);
    // Advances only after the write succeeded, so a throwing call leaves no gap in the list.
    ++options_;
}
// Takes the position at which `appendOption` placed the label, so inserting an option earlier
// shifts the meaning of this number. It isn't compared with the options added so far.
void ChoiceParamDescriptor::setDefault(int optionIndex) {
    props_.propSetInt(kOfxParamPropDefault, optionIndex);
}

// OpenFX has no boolean property type, so flags here are written as the integers 1 and 0.
void GroupParamDescriptor::setOpen(bool open) {
    props_.propSetInt(kOfxParamPropGroupOpen, open ? 1 : 0);
}

// Adds to the clip's list at index `components_`. None is accepted, since it has a string, while
// custom has none and throws.
void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
    const char* text = mapPixelComponentEnumToStr(components);
    if (text == nullptr) {
        throw Exception::Suite(kOfxStatErrValue, "unknown pixel components");
    }
    props_.propSetString(kOfxImageEffectPropSupportedComponents, text, components_);
    ++components_;
}
void ClipDescriptor::setTemporalClipAccess(bool enabled) {
    props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, enabled ? 1 : 0);
}
void ClipDescriptor::setSupportsTiles(bool enabled) {
    props_.propSetInt(kOfxImageEffectPropSupportsTiles, enabled ? 1 : 0);
}
void ClipDescriptor::setIsMask(bool isMask) {
    props_.propSetInt(kOfxImageClipPropIsMask, isMask ? 1 : 0);
}

// Dereferences the image-effect suite directly, so it must run after a successful `loadHost`,
// which guarantees that this suite is present. `props_` is replaced only once the host has
// returned the set.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : handle_(handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(Private::suites().imageEffect->getPropertySet(handle, &props),
                              "getPropertySet");
    props_ = PropertySet(props);
}

void ImageEffectDescriptor::setLabel(const std::string& label) {
    props_.propSetString(kOfxPropLabel, label);
}
void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
    props_.propSetString(kOfxPropLabel, label);
    props_.propSetStringOptional(kOfxPropShortLabel, shortLabel);
    props_.propSetStringOptional(kOfxPropLongLabel, longLabel);
}
void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
    props_.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}
void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
    props_.propSetString(kOfxPropPluginDescription, description);
}
// Appends at index `contexts_`, which moves on after a successful write. `eContextNone` has no
// string and is refused.
void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
    const char* text = mapContextEnumToStr(context);
    if (text == nullptr) {
        throw Exception::Suite(kOfxStatErrValue, "unknown context");
    }
    props_.propSetString(kOfxImageEffectPropSupportedContexts, text, contexts_);
    ++contexts_;
}
// Accepts the four real depths; none and custom both map to nullptr and throw before anything is
// written. Calling it for 8-bit and then float fills two neighbouring elements in that order.
void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
    const char* text = mapBitDepthEnumToStr(depth);
    if (text == nullptr) {
        throw Exception::Suite(kOfxStatErrValue, "unknown bit depth");
    }
    props_.propSetString(kOfxImageEffectPropSupportedPixelDepths, text, depths_);
    ++depths_;
}
// This and the following switches overwrite a single value, so the last call wins, unlike the
// adding methods above.
void ImageEffectDescriptor::setSingleInstance(bool enabled) {
    props_.propSetInt(kOfxImageEffectPluginPropSingleInstance, enabled ? 1 : 0);
}
void ImageEffectDescriptor::setHostFrameThreading(bool enabled) {
    props_.propSetInt(kOfxImageEffectPluginPropHostFrameThreading, enabled ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsMultiResolution(bool enabled) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultiResolution, enabled ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsTiles(bool enabled) {
    props_.propSetInt(kOfxImageEffectPropSupportsTiles, enabled ? 1 : 0);
}
void ImageEffectDescriptor::setTemporalClipAccess(bool enabled) {
    props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, enabled ? 1 : 0);
}
void ImageEffectDescriptor::setRenderTwiceAlways(bool enabled) {
    props_.propSetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, enabled ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool enabled) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipPARs, enabled ? 1 : 0);
}

// The host creates the clip first; if it refuses, the throw leaves `clips_` unchanged. Each
// descriptor sits in its own heap object, so pointers returned earlier stay valid as more clips
// are added.
ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(Private::suites().imageEffect->clipDefine(handle_, name.c_str(), &props),
                              "clipDefine");
    clips_.push_back(std::make_unique<ClipDescriptor>(name, props));
    return clips_.back().get();
}

// Fetched on first use and cached, so an effect that defines no parameters never asks for it and
// later definitions reuse the same handle.
OfxParamSetHandle ImageEffectDescriptor::paramSet() {
    if (paramSet_ == nullptr) {
        throwSuiteStatusException(Private::suites().imageEffect->getParamSet(handle_, &paramSet_),
                                  "getParamSet");
    }
    return paramSet_;
}

// Shared by the typed define methods. `type` tells the host what to create and `Descriptor` which
// setters the caller gets, so the two must agree. The template is defined in this source file, so
// a new kind of parameter also needs its own method here.
template <class Descriptor>
Descriptor* ImageEffectDescriptor::defineParam(const char* type, const std::string& name) {
    OfxPropertySetHandle props = nullptr;
    // `paramSet()` is evaluated as an argument, so if the set can't be fetched the throw comes
    // before the host is asked to define anything.
    throwSuiteStatusException(
        Private::suites().parameter->paramDefine(paramSet(), type, name.c_str(), &props), "paramDefine");
    auto descriptor = std::unique_ptr<Descriptor>(new Descriptor(name, props));
    // Taken before the move, which empties the unique_ptr. It also keeps the exact type, while
    // `params_` holds descriptors of different kinds together.
    Descriptor* raw = descriptor.get();
    params_.push_back(std::move(descriptor));
    return raw;
}

IntParamDescriptor* ImageEffectDescriptor::defineIntParam(const std::string& name) {
    return defineParam<IntParamDescriptor>(kOfxParamTypeInteger, name);
}
DoubleParamDescriptor* ImageEffectDescriptor::defineDoubleParam(const std::string& name) {
    return defineParam<DoubleParamDescriptor>(kOfxParamTypeDouble, name);
}
ChoiceParamDescriptor* ImageEffectDescriptor::defineChoiceParam(const std::string& name) {
    return defineParam<ChoiceParamDescriptor>(kOfxParamTypeChoice, name);
}
PushButtonParamDescriptor* ImageEffectDescriptor::definePushButtonParam(const std::string& name) {
    return defineParam<PushButtonParamDescriptor>(kOfxParamTypePushButton, name);
}
// A group is defined like a parameter. It has to be defined before its members can name it, since
// `setParent` takes the group's descriptor.
GroupParamDescriptor* ImageEffectDescriptor::defineGroupParam(const std::string& name) {
    return defineParam<GroupParamDescriptor>(kOfxParamTypeGroup, name);
}

}  // namespace OFX
