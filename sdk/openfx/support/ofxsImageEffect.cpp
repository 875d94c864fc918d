/*
 * Turns the host's C handles into C++ objects for one effect instance. The ImageEffect constructor
 * gets the property set and the parameter set, and the later fetch calls depend on both. Clips and
 * parameters are asked of the host on first use, then answered from maps behind one mutex, and
 * they live as long as the instance. Images are not cached: a successful fetchImage makes a new
 * object, and deleting it gives the host image back. The action operations here are defaults that
 * do nothing or return false until a plug-in overrides them.
 */
#include "ofxsImageEffect.h"

namespace OFX {

// Takes over the host image as soon as it is called. The catch block is needed because C++ does
// not run the destructor of an object whose constructor threw, so ~Image could not release it.
Image::Image(OfxPropertySetHandle props) : props_(props) {
    // Read everything up front; on a failure the host image is released before the throw.
    try {
        data_ = props_.propGetPointer(kOfxImagePropData);
        rowBytes_ = props_.propGetInt(kOfxImagePropRowBytes);
        // The four indices are x1, y1, x2, y2, the field order of OfxRectI.
        bounds_ = {props_.propGetInt(kOfxImagePropBounds, 0), props_.propGetInt(kOfxImagePropBounds, 1),
                   props_.propGetInt(kOfxImagePropBounds, 2), props_.propGetInt(kOfxImagePropBounds, 3)};
        depth_ = mapStrToBitDepthEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
        componentsText_ = props_.propGetString(kOfxImageEffectPropComponents);
        components_ = mapStrToPixelComponentEnum(componentsText_);
    } catch (...) {
        Private::suites().imageEffect->clipReleaseImage(props);
        throw;
    }
}

// Goes through the image effect suite, so an Image has to be deleted while the host's suites are
// still loaded.
Image::~Image() {
    Private::suites().imageEffect->clipReleaseImage(props_.handle());
}

Clip::Clip(std::string name, OfxImageClipHandle handle, OfxPropertySetHandle props)
    : name_(std::move(name)), handle_(handle), props_(props) {}

BitDepthEnum Clip::getPixelDepth() const {
    return mapStrToBitDepthEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
}
PixelComponentEnum Clip::getPixelComponents() const {
    return mapStrToPixelComponentEnum(getPixelComponentsProperty());
}
std::string Clip::getPixelComponentsProperty() const {
    return props_.propGetString(kOfxImageEffectPropComponents);
}
bool Clip::isConnected() const {
    return props_.propGetInt(kOfxImageClipPropConnected, 0, false) != 0;
}

Image* Clip::fetchImage(double time) const {
    OfxPropertySetHandle image = nullptr;
    const OfxStatus status = Private::suites().imageEffect->clipGetImage(handle_, time, nullptr, &image);
    // A plain "failed" status is an ordinary answer here, meaning no image at this time, so it is
    // tested before the call that turns other error statuses into exceptions.
    if (status == kOfxStatFailed) {
        return nullptr;
    }
    throwSuiteStatusException(status, "clipGetImage");
    // A host may also report success and hand over no image; callers get the same nullptr for both
    // cases.
    if (image == nullptr) {
        return nullptr;
    }
    return new Image(image);
}

// paramGetValue takes untyped variadic arguments, so the pointer must match the parameter's kind:
// int for integer and choice, double for double. The type check in fetchParam is what guarantees
// the match.
void IntParam::getValue(int& value) const {
    throwSuiteStatusException(Private::suites().parameter->paramGetValue(handle_, &value), "paramGetValue");
}
void DoubleParam::getValue(double& value) const {
    throwSuiteStatusException(Private::suites().parameter->paramGetValue(handle_, &value), "paramGetValue");
}
void ChoiceParam::getValue(int& optionIndex) const {
    throwSuiteStatusException(Private::suites().parameter->paramGetValue(handle_, &optionIndex),
                              "paramGetValue");
}

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(Private::suites().imageEffect->getPropertySet(handle, &props),
                              "getPropertySet");
    // Must come before the context is read below, since that read goes through props_.
    props_ = PropertySet(props);
    throwSuiteStatusException(Private::suites().imageEffect->getParamSet(handle, &paramSet_), "getParamSet");
    context_ = mapStrToContextEnum(props_.propGetString(kOfxImageEffectPropContext, 0, false));
}

// Destroys the cached clips and parameters too, so pointers obtained from the fetch methods end
// with the instance.
ImageEffect::~ImageEffect() = default;
void ImageEffect::purgeCaches() {}
void ImageEffect::syncPrivateData() {}
void ImageEffect::beginSequenceRender(const BeginSequenceRenderArguments&) {}
void ImageEffect::endSequenceRender(const EndSequenceRenderArguments&) {}
// False makes instanceAction answer kOfxStatReplyDefault, and the clip name and time are then not
// looked at.
bool ImageEffect::isIdentity(const IsIdentityArguments&, std::string&, double&) {
    return false;
}
bool ImageEffect::getRegionOfDefinition(const RegionOfDefinitionArguments&, OfxRectD&) {
    return false;
}
bool ImageEffect::getRegionsOfInterest(const RegionsOfInterestArguments&, const PropertySet&) {
    return false;
}
bool ImageEffect::getFramesNeeded(const FramesNeededArguments&, const PropertySet&) {
    return false;
}
bool ImageEffect::getClipPreferences(const PropertySet&) {
    return false;
}
void ImageEffect::beginEdit() {}
void ImageEffect::endEdit() {}
void ImageEffect::beginChanged(InstanceChangeReason) {}
void ImageEffect::instanceChanged(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::changedClip(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::endChanged(InstanceChangeReason) {}
bool ImageEffect::getTransform(const RenderArguments&, std::string&, double[9]) {
    return false;
}
bool ImageEffect::getTimeDomain(OfxRangeD&) {
    return false;
}

Clip* ImageEffect::fetchClip(const std::string& name) {
    // Held across the host call as well, so two threads asking for the same new name cannot both
    // create a Clip and replace the one already handed out.
    const std::lock_guard lock(cacheMutex_);
    auto found = clips_.find(name);
    if (found != clips_.end()) {
        return found->second.get();
    }
    OfxImageClipHandle clip = nullptr;
    OfxPropertySetHandle props = nullptr;
    // Throws before the map is touched, so an unknown name leaves no entry and a later call asks
    // the host again.
    throwSuiteStatusException(
        Private::suites().imageEffect->clipGetHandle(handle_, name.c_str(), &clip, &props), "clipGetHandle");
    auto& slot = clips_[name];
    slot = std::make_unique<Clip>(name, clip, props);
    return slot.get();
}

// Looks in the cache, then in the host, and caches just what matches the wanted kind. Unlike
// fetchClip, a missing parameter gives nullptr, not an exception.
template <class Kind>
Kind* ImageEffect::fetchParam(const std::string& name, const char* type) {
    const std::lock_guard lock(cacheMutex_);
    auto found = params_.find(name);
    if (found != params_.end()) {
        // The cache is keyed by name alone. If "size" was cached as an IntParam, asking for it as
        // a DoubleParam fails the cast and gives nullptr.
        return dynamic_cast<Kind*>(found->second.get());
    }
    OfxParamHandle param = nullptr;
    OfxPropertySetHandle props = nullptr;
    if (Private::suites().parameter->paramGetHandle(paramSet_, name.c_str(), &param, &props) != kOfxStatOK ||
        param == nullptr) {
        return nullptr;
    }
    // Checked before caching, so a request for the wrong kind does not block a later one for the
    // right kind.
    if (PropertySet(props).propGetString(kOfxParamPropType, 0, false) != type) {
        return nullptr;
    }
    auto kind = std::make_unique<Kind>(name, param, props);
    // Taken before the move, which leaves `kind` empty.
    Kind* raw = kind.get();
    params_[name] = std::move(kind);
    return raw;
}

// In these wrappers the class and the type constant must agree, because the constant is what
// fetchParam compares with the host's type.
IntParam* ImageEffect::fetchIntParam(const std::string& name) {
    return fetchParam<IntParam>(name, kOfxParamTypeInteger);
}
DoubleParam* ImageEffect::fetchDoubleParam(const std::string& name) {
    return fetchParam<DoubleParam>(name, kOfxParamTypeDouble);
}
ChoiceParam* ImageEffect::fetchChoiceParam(const std::string& name) {
    return fetchParam<ChoiceParam>(name, kOfxParamTypeChoice);
}

}  // namespace OFX
