#pragma once
// The OpenFX support library, description side: the effect descriptor of the describe and
// describe-in-context actions, its clip descriptors and its parameter descriptors.
//
// Each object wraps a property set of the host and writes through the property suite; a failed
// write throws OFX::Exception::Suite. The effect descriptor owns the clip and parameter
// descriptors it defines; all of them live for one action. Variable-length properties (contexts,
// depths, components, choice options) are written from index 0 in the order they are added, so
// describing into the same host descriptor twice gives the same values, not duplicates.
#include <memory>
#include <string>
#include <vector>

#include "ofxsCore.h"

namespace OFX {

class GroupParamDescriptor;

class ParamDescriptor {
public:
    virtual ~ParamDescriptor() = default;
    ParamDescriptor(const ParamDescriptor&) = delete;
    ParamDescriptor& operator=(const ParamDescriptor&) = delete;

    const std::string& getName() const { return name_; }
    const PropertySet& getPropertySet() const { return props_; }

    void setLabel(const std::string& label);
    // Label, short label and long label.
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setHint(const std::string& hint);
    void setParent(const GroupParamDescriptor& group);

    // Wraps the property set of a parameter the host has just defined.
    ParamDescriptor(std::string name, OfxPropertySetHandle props) : name_(std::move(name)), props_(props) {}

protected:
    std::string name_;
    PropertySet props_;
};

class IntParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    void setDefault(int value);
    void setRange(int minimum, int maximum);
    void setDisplayRange(int minimum, int maximum);
};

class DoubleParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    void setDefault(double value);
    void setRange(double minimum, double maximum);
    void setDisplayRange(double minimum, double maximum);
    void setIncrement(double increment);
    void setDoubleType(DoubleTypeEnum type);
};

class ChoiceParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    // Appends an option with this label (no explicit option order).
    void appendOption(const std::string& label);
    void setDefault(int optionIndex);

private:
    int options_ = 0;
};

class PushButtonParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
};

class GroupParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    void setOpen(bool open);
};

class ClipDescriptor {
public:
    ClipDescriptor(std::string name, OfxPropertySetHandle props) : name_(std::move(name)), props_(props) {}
    ClipDescriptor(const ClipDescriptor&) = delete;
    ClipDescriptor& operator=(const ClipDescriptor&) = delete;

    const std::string& getName() const { return name_; }
    void addSupportedComponent(PixelComponentEnum components);
    void setTemporalClipAccess(bool enabled);
    void setSupportsTiles(bool enabled);
    void setIsMask(bool isMask);

private:
    std::string name_;
    PropertySet props_;
    int components_ = 0;
};

class ImageEffectDescriptor {
public:
    explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
    ImageEffectDescriptor(const ImageEffectDescriptor&) = delete;
    ImageEffectDescriptor& operator=(const ImageEffectDescriptor&) = delete;

    OfxImageEffectHandle getHandle() const { return handle_; }
    const PropertySet& getPropertySet() const { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setPluginGrouping(const std::string& grouping);
    void setPluginDescription(const std::string& description);
    void addSupportedContext(ContextEnum context);
    void addSupportedBitDepth(BitDepthEnum depth);
    void setSingleInstance(bool enabled);
    void setHostFrameThreading(bool enabled);
    void setSupportsMultiResolution(bool enabled);
    void setSupportsTiles(bool enabled);
    void setTemporalClipAccess(bool enabled);
    void setRenderTwiceAlways(bool enabled);
    void setSupportsMultipleClipPARs(bool enabled);

    ClipDescriptor* defineClip(const std::string& name);
    IntParamDescriptor* defineIntParam(const std::string& name);
    DoubleParamDescriptor* defineDoubleParam(const std::string& name);
    ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
    PushButtonParamDescriptor* definePushButtonParam(const std::string& name);
    GroupParamDescriptor* defineGroupParam(const std::string& name);

private:
    template <class Descriptor>
    Descriptor* defineParam(const char* type, const std::string& name);
    OfxParamSetHandle paramSet();

    OfxImageEffectHandle handle_;
    PropertySet props_;
    OfxParamSetHandle paramSet_ = nullptr;
    int contexts_ = 0;
    int depths_ = 0;
    std::vector<std::unique_ptr<ClipDescriptor>> clips_;
    std::vector<std::unique_ptr<ParamDescriptor>> params_;
};

}  // namespace OFX
