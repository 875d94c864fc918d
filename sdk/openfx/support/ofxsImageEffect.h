#pragma once
// The OpenFX support library, instance side: the effect instance base class with its clips,
// images and parameters, and the arguments of the actions it receives.
//
// `OFX::ImageEffect` is created by a factory's createInstance and destroyed by the destroy
// action; its virtual operations are called by the main entry, one per action, in the slot order
// below, which plug-ins rely on. Operations that answer a question (identity, regions, frames,
// clip preferences, transform, time domain) return false to let the host do its default. Clips
// and parameters fetched from an instance are owned and cached by it (guarded, so render threads
// may fetch at once). An `OFX::Image` releases its host image when destroyed. Host failures throw
// OFX::Exception::Suite.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ofxsCore.h"

namespace OFX {

class ImageEffect;

struct RenderArguments {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
    OfxRectI renderWindow{0, 0, 0, 0};
    std::string fieldToRender;
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
};

struct InstanceChangedArgs {
    InstanceChangeReason reason = eChangeUserEdit;
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
};

struct BeginSequenceRenderArguments {
    OfxRangeD frameRange{0.0, 0.0};
    double frameStep = 1.0;
    bool isInteractive = false;
    OfxPointD renderScale{1.0, 1.0};
};
using EndSequenceRenderArguments = BeginSequenceRenderArguments;

struct IsIdentityArguments {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
    OfxRectI renderWindow{0, 0, 0, 0};
    std::string fieldToRender;
};

struct RegionOfDefinitionArguments {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
};

struct RegionsOfInterestArguments {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
    OfxRectD regionOfInterest{0.0, 0.0, 0.0, 0.0};
};

struct FramesNeededArguments {
    double time = 0.0;
};

// One image fetched from a clip; the host's image is released when this object is destroyed.
class Image {
public:
    explicit Image(OfxPropertySetHandle props);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const PropertySet& getPropertySet() const { return props_; }
    void* getPixelData() const { return data_; }
    int getRowBytes() const { return rowBytes_; }
    OfxRectI getBounds() const { return bounds_; }
    BitDepthEnum getPixelDepth() const { return depth_; }
    PixelComponentEnum getPixelComponents() const { return components_; }
    const std::string& getPixelComponentsProperty() const { return componentsText_; }

private:
    PropertySet props_;
    void* data_ = nullptr;
    int rowBytes_ = 0;
    OfxRectI bounds_{0, 0, 0, 0};
    BitDepthEnum depth_ = eBitDepthNone;
    PixelComponentEnum components_ = ePixelComponentNone;
    std::string componentsText_;
};

class Clip {
public:
    Clip(std::string name, OfxImageClipHandle handle, OfxPropertySetHandle props);
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    const std::string& name() const { return name_; }
    OfxImageClipHandle getHandle() const { return handle_; }
    BitDepthEnum getPixelDepth() const;
    PixelComponentEnum getPixelComponents() const;
    // The clip's OfxImageEffectPropComponents text as the host gives it.
    std::string getPixelComponentsProperty() const;
    bool isConnected() const;
    // The image at `time` (the host chooses the region); nullptr when the host has none there.
    // The caller owns the result.
    Image* fetchImage(double time) const;

private:
    std::string name_;
    OfxImageClipHandle handle_;
    PropertySet props_;
};

class Param {
public:
    Param(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
        : name_(std::move(name)), handle_(handle), props_(props) {}
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string& getName() const { return name_; }
    OfxParamHandle getHandle() const { return handle_; }

protected:
    std::string name_;
    OfxParamHandle handle_;
    PropertySet props_;
};

// The current value (the parameter suite's plain query, which takes no time).
class IntParam : public Param {
public:
    using Param::Param;
    void getValue(int& value) const;
};
class DoubleParam : public Param {
public:
    using Param::Param;
    void getValue(double& value) const;
};
class ChoiceParam : public Param {
public:
    using Param::Param;
    void getValue(int& optionIndex) const;
};

class ImageEffect {
public:
    explicit ImageEffect(OfxImageEffectHandle handle);

    // Slot order of the virtual operations (plug-ins override by slot).
    virtual ~ImageEffect();                                                                         // 0
    virtual void purgeCaches();                                                                     // 1
    virtual void syncPrivateData();                                                                 // 2
    virtual void render(const RenderArguments& args) = 0;                                           // 3
    virtual void beginSequenceRender(const BeginSequenceRenderArguments& args);                     // 4
    virtual void endSequenceRender(const EndSequenceRenderArguments& args);                         // 5
    virtual bool isIdentity(const IsIdentityArguments& args, std::string& clipName, double& time);  // 6
    virtual bool getRegionOfDefinition(const RegionOfDefinitionArguments& args, OfxRectD& rod);     // 7
    virtual bool getRegionsOfInterest(const RegionsOfInterestArguments& args,
                                      const PropertySet& outArgs);                                    // 8
    virtual bool getFramesNeeded(const FramesNeededArguments& args, const PropertySet& outArgs);      // 9
    virtual bool getClipPreferences(const PropertySet& outArgs);                                      // 10
    virtual void beginEdit();                                                                         // 11
    virtual void endEdit();                                                                           // 12
    virtual void beginChanged(InstanceChangeReason reason);                                           // 13
    virtual void instanceChanged(const InstanceChangedArgs& args, const std::string& paramName);      // 14
    virtual void changedClip(const InstanceChangedArgs& args, const std::string& clipName);           // 15
    virtual void endChanged(InstanceChangeReason reason);                                             // 16
    virtual bool getTransform(const RenderArguments& args, std::string& clipName, double matrix[9]);  // 17
    virtual bool getTimeDomain(OfxRangeD& range);                                                     // 18

    ImageEffect(const ImageEffect&) = delete;
    ImageEffect& operator=(const ImageEffect&) = delete;

    OfxImageEffectHandle getHandle() const { return handle_; }
    const PropertySet& getPropertySet() const { return props_; }
    ContextEnum getContext() const { return context_; }

    // The clip of this name; throws (kOfxStatErrUnknown or the host's status) when there is none.
    Clip* fetchClip(const std::string& name);
    // The parameter of this name and kind; nullptr when the host has none of that kind there.
    IntParam* fetchIntParam(const std::string& name);
    DoubleParam* fetchDoubleParam(const std::string& name);
    ChoiceParam* fetchChoiceParam(const std::string& name);

private:
    template <class Kind>
    Kind* fetchParam(const std::string& name, const char* type);

    OfxImageEffectHandle handle_;
    PropertySet props_;
    OfxParamSetHandle paramSet_ = nullptr;
    ContextEnum context_ = eContextNone;
    std::mutex cacheMutex_;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
    std::map<std::string, std::unique_ptr<Param>> params_;
};

}  // namespace OFX
