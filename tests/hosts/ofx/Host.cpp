/*
 * Plays the OpenFX host inside the test process: it opens a bundle's binary, sends the plug-in its
 * actions and keeps what the tests inspect afterwards. The order is loadBundle, load, describe,
 * describeInContext, createInstance and then render or instanceChanged, because each step uses
 * what the one before it stored. Effect handles given to the plug-in are plain pointers to Effect
 * objects owned here, so they live only as long as their owner keeps them. mutex_ guards the
 * property writes, messages, images and injected failures, while instances_ and contexts_ are used
 * without it.
 */
#include "Host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "BinaryAccess.h"
#include "HalfFloat.h"

namespace ofxhost {
namespace {

// The host constructed last. The fetchSuite callback is a plain function pointer with no room for
// a context argument, so it reaches its Host through this.
Host* g_current = nullptr;

template <class T>
T* checked(const void* handle) {
    auto* object = static_cast<T*>(const_cast<void*>(handle));
    return object != nullptr && object->magic == T::kMagic ? object : nullptr;
}

// Searches the entries below the folder, not the folder itself, and returns the first match in
// directory order, which the standard leaves unspecified. No match gives an empty path, and so
// does an iteration error, which ends the search.
std::filesystem::path findBundle(const std::filesystem::path& folder) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A name starting with '@' is skipped along with everything below it: "@old/X.ofx.bundle"
        // is never reached. The loop's increment would descend into the directory if recursion
        // were not switched off first.
        if (!name.empty() && name[0] == '@') {
            it.disable_recursion_pending();
            continue;
        }
        const std::string suffix = ".ofx.bundle";
        // The size test is strict, so a folder called just ".ofx.bundle" does not count and
        // loadBundle has a non-empty name left after cutting the suffix.
        if (it->is_directory() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return it->path();
        }
    }
    return {};
}

}  // namespace

Frame::Frame(std::string bitDepth, int w, int h, int rowPadding)
    : depth(std::move(bitDepth)), width(w), height(h), padding(rowPadding), bounds{0, 0, w, h} {
    // Every byte starts as 0xEE and then only the pixels are zeroed, so the row padding keeps
    // 0xEE. paddingIntact can later tell from it whether a render wrote past the end of a row.
    bytes.assign(rowBytes() * static_cast<std::size_t>(h), 0xEE);
    for (int y = 0; y < h; ++y) {
        std::memset(row(y), 0, static_cast<std::size_t>(w) * bytesPerPixel());
    }
}

// Four channels are stored per pixel whatever the frame's components say: 4 x 1, 4 x 2 or 4 x 4
// bytes.
std::size_t Frame::bytesPerPixel() const {
    if (depth == kOfxBitDepthByte) {
        return 4;
    }
    if (depth == kOfxBitDepthShort || depth == kOfxBitDepthHalf) {
        return 8;
    }
    if (depth == kOfxBitDepthFloat) {
        return 16;
    }
    return 4;  // other depths: treated as 8-bit storage
}

// Integer depths come back scaled to 0..1, half and float values as stored. The coordinates and
// the channel are not checked against the frame.
double Frame::get(int x, int y, int c) const {
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel();
    if (depth == kOfxBitDepthShort || depth == kOfxBitDepthHalf) {
        std::uint16_t v = 0;
        // Copied rather than read through a cast pointer, since the row padding may leave a row
        // unaligned for the channel type.
        std::memcpy(&v, p + 2 * c, 2);
        return depth == kOfxBitDepthShort ? v / 65535.0 : static_cast<double>(halfToFloat(v));
    }
    if (depth == kOfxBitDepthFloat) {
        float v = 0.0f;
        std::memcpy(&v, p + 4 * c, 4);
        return static_cast<double>(v);
    }
    return p[c] / 255.0;
}

// The counterpart of get. Integer depths clamp to 0..1 and round, so they lose range and
// precision; half and float keep values below 0 and above 1.
void Frame::set(int x, int y, int c, double value) {
    std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel();
    if (depth == kOfxBitDepthShort || depth == kOfxBitDepthHalf) {
        const std::uint16_t v =
            depth == kOfxBitDepthShort
                ? static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0))
                : floatToHalf(static_cast<float>(value));
        std::memcpy(p + 2 * c, &v, 2);
    } else if (depth == kOfxBitDepthFloat) {
        const auto v = static_cast<float>(value);
        std::memcpy(p + 4 * c, &v, 4);
    } else {
        // lround takes halves away from zero: 0.5 becomes 127.5, is stored as 128 and reads back
        // as about 0.502, so tests need a tolerance of half a step.
        p[c] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    }
}

// Checks from the end of the pixels to rowBytes() in each row. A frame without padding passes
// trivially.
bool Frame::paddingIntact(std::uint8_t fill) const {
    const std::size_t pixels = static_cast<std::size_t>(width) * bytesPerPixel();
    for (int y = 0; y < height; ++y) {
        for (std::size_t b = pixels; b < rowBytes(); ++b) {
            if (row(y)[b] != fill) {
                return false;
            }
        }
    }
    return true;
}

// The pointer is borrowed from the set and must not be deleted; null means that no parameter has
// this name.
Param* ParamSet::find(const std::string& name) const {
    for (const auto& param : params) {
        if (param->name == name) {
            return param.get();
        }
    }
    return nullptr;
}

Clip* Effect::clip(const std::string& clipName) const {
    for (const auto& c : clips) {
        if (c->name == clipName) {
            return c.get();
        }
    }
    return nullptr;
}

Host::Host(HostOptions options) : options_(std::move(options)) {
    g_current = this;
    hostProps_ = std::make_unique<PropertySet>(this, "host", hostProps());
    hostProps_->setString(kOfxPropName, options_.name);
    hostProps_->setString(kOfxPropLabel, options_.label);
    hostProps_->setString(kOfxPropVersionLabel, options_.versionLabel);
    for (std::size_t i = 0; i < options_.version.size(); ++i) {
        hostProps_->setInt(kOfxPropVersion, options_.version[i], static_cast<int>(i));
    }
    // Together the two entries announce OpenFX API version 1.5.
    hostProps_->setInt(kOfxPropAPIVersion, 1, 0);
    hostProps_->setInt(kOfxPropAPIVersion, 5, 1);
    hostProps_->setString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
    hostProps_->setString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextGeneral, 1);
    hostProps_->setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA, 0);
    hostProps_->setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentAlpha, 1);
    // The plug-in is handed the address of ofxHost_ in loadBundle and may keep it, so the struct
    // is a member and this object has to outlive the plug-in's use of it.
    ofxHost_.host = hostProps_->handle();
    ofxHost_.fetchSuite = [](OfxPropertySetHandle host, const char* name, int version) -> const void* {
        Host* self = Host::current();
        // Only the current host's own property set is answered. With two hosts alive, the handle
        // of the older one gets null.
        if (self == nullptr || PropertySet::from(host) != self->hostProps_.get()) {
            return nullptr;
        }
        return self->fetchSuite(name, version);
    };
    descriptor_.name = "plugin";
    descriptor_.props = std::make_unique<PropertySet>(this, "plugin", effectDescriptorProps());
    descriptor_.paramSet.props =
        std::make_unique<PropertySet>(this, "plugin/params", std::vector<PropSpec>{});
}

Host::~Host() {
    // Closing down as a host quits: instances destroyed, the plug-in unloaded. The binary stays
    // loaded (its static objects end with the process), as hosts keep their plug-ins.
    clearFailures();
    // The injected failures are cleared first so that they cannot disturb the plug-in's clean-up.
    // destroyInstance removes the instance whatever the plug-in answers, so the loop ends; it runs
    // from the newest instance to the oldest. After closeBinary plugin_ is null and there is
    // nobody to call.
    while (plugin_ != nullptr && !instances_.empty()) {
        destroyInstance(*instances_.back());
    }
    if (loaded_) {
        unload();
    }
    // A host constructed later may have taken over g_current, and that one must stay registered.
    if (g_current == this) {
        g_current = nullptr;
    }
}

Host* Host::current() {
    return g_current;
}

bool Host::loadBundle(const std::string& folder, std::string& error, const std::string& identifier) {
    const std::filesystem::path bundle = findBundle(folder);
    if (bundle.empty()) {
        error = "no .ofx.bundle below " + folder;
        return false;
    }
    const std::string bundleName = bundle.filename().string();
    const std::string name = bundleName.substr(0, bundleName.size() - std::strlen(".ofx.bundle"));
    // For "Foo.ofx.bundle" this is Contents, the platform's binary folder and then "Foo.ofx": the
    // binary has to carry the bundle's name.
    binaryPath_ = (bundle / "Contents" / platform::kBinaryFolder / (name + ".ofx")).string();
    std::string why;
    library_ = platform::openBinary(binaryPath_, why);
    if (library_ == nullptr) {
        error = "cannot load " + binaryPath_ + ": " + why;
        return false;
    }
    getNumber_ = reinterpret_cast<OfxGetNumberOfPluginsFunction*>(
        platform::findSymbol(library_, "OfxGetNumberOfPlugins"));
    auto* getPlugin = reinterpret_cast<OfxGetPluginFunction*>(platform::findSymbol(library_, "OfxGetPlugin"));
    if (getNumber_ == nullptr || getPlugin == nullptr) {
        error = binaryPath_ + " lacks OfxGetNumberOfPlugins or OfxGetPlugin";
        return false;
    }
    const int count = getNumber_();
    for (int i = 0; i < count; ++i) {
        OfxPlugin* candidate = getPlugin(i);
        // A binary can hold plug-ins for other APIs or API versions. These are passed over, as is
        // a null entry, before the identifier is looked at.
        if (candidate == nullptr || candidate->pluginApi == nullptr ||
            std::strcmp(candidate->pluginApi, kOfxImageEffectPluginApi) != 0 ||
            candidate->apiVersion != kOfxImageEffectPluginApiVersion) {
            continue;
        }
        // An empty identifier accepts the first usable plug-in.
        if (identifier.empty() || identifier == candidate->pluginIdentifier) {
            plugin_ = candidate;
            break;
        }
    }
    if (plugin_ == nullptr) {
        error = "no usable image-effect plug-in in " + binaryPath_;
        return false;
    }
    // The plug-in must know its host before the first action, since it fetches its suites through
    // this struct.
    plugin_->setHost(&ofxHost_);
    return true;
}

// Drops the host's objects without sending destroy or unload actions. A caller who wants the
// plug-in to clean up calls destroyInstance and unload before this.
bool Host::closeBinary(std::string& error) {
    if (library_ == nullptr) {
        error = "no binary loaded";
        return false;
    }
    instances_.clear();
    contexts_.clear();
    // Both pointers lead into the binary, so they are cleared before it is closed. With plugin_
    // null and loaded_ false the destructor sends no action into unmapped code.
    plugin_ = nullptr;
    getNumber_ = nullptr;
    loaded_ = false;
    void* library = library_;
    // Cleared before the result is known: after a refused close, a second call reports "no binary
    // loaded" instead of trying again.
    library_ = nullptr;
    return platform::closeBinary(library, error);
}

int Host::pluginCount() const {
    return getNumber_ != nullptr ? getNumber_() : 0;
}

// The single way into the plug-in. plugin_ is not checked, so loadBundle must have succeeded and
// closeBinary must not have run since.
OfxStatus Host::action(const char* name, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out) {
    return plugin_->mainEntry(name, handle, in, out);
}

OfxStatus Host::load() {
    const OfxStatus status = action(kOfxActionLoad, nullptr, nullptr, nullptr);
    // kOfxStatReplyDefault means the plug-in did not handle the action, which is no failure.
    // Either reply makes the destructor send the matching unload.
    loaded_ = status == kOfxStatOK || status == kOfxStatReplyDefault;
    return status;
}

OfxStatus Host::unload() {
    // Cleared whatever the plug-in replies, so that the destructor does not send a second unload.
    loaded_ = false;
    return action(kOfxActionUnload, nullptr, nullptr, nullptr);
}

OfxStatus Host::describe() {
    return action(kOfxActionDescribe, &descriptor_, nullptr, nullptr);
}

Effect* Host::contextDescriptor(const std::string& context) {
    auto found = contexts_.find(context);
    return found == contexts_.end() ? nullptr : found->second.get();
}

OfxStatus Host::describeInContext(const std::string& context) {
    auto effect = std::make_unique<Effect>();
    effect->name = context;
    effect->context = context;
    effect->props = std::make_unique<PropertySet>(this, context, effectDescriptorProps());
    // The context starts from what the plug-in set in describe, so describe has to run first;
    // otherwise the copy holds only the host's defaults.
    effect->props->copyFrom(*descriptor_.props);
    effect->props->setString(kOfxImageEffectPropContext, context);
    effect->paramSet.props =
        std::make_unique<PropertySet>(this, context + "/params", std::vector<PropSpec>{});
    Effect* raw = effect.get();
    // Stored before the action and kept even if it fails. Describing the same context again
    // destroys the earlier descriptor, and pointers from contextDescriptor to it become invalid.
    contexts_[context] = std::move(effect);
    PropertySet in(this, "describeInContext/in", {{kOfxImageEffectPropContext, PropType::String, 1, ""}});
    in.setString(kOfxImageEffectPropContext, context);
    return action(kOfxImageEffectActionDescribeInContext, raw, in.handle(), nullptr);
}

// Builds an instance from the context's descriptor and returns a borrowed pointer. A context that
// was never described gives null and kOfxStatErrValue without a call to the plug-in.
Effect* Host::createInstance(const std::string& context, OfxStatus* status) {
    Effect* descriptor = contextDescriptor(context);
    if (descriptor == nullptr) {
        if (status != nullptr) {
            *status = kOfxStatErrValue;
        }
        return nullptr;
    }
    auto instance = std::make_unique<Effect>();
    // The counter also rises for instances that fail, so names such as "instance2" are not reused
    // and recorded writes stay distinguishable.
    instance->name = "instance" + std::to_string(++instanceCounter_);
    instance->context = context;
    instance->props = std::make_unique<PropertySet>(this, instance->name, effectInstanceProps());
    instance->props->setString(kOfxImageEffectPropContext, context);
    instance->paramSet.props =
        std::make_unique<PropertySet>(this, instance->name + "/params", std::vector<PropSpec>{});
    for (const auto& clipDescriptor : descriptor->clips) {
        auto clip = std::make_unique<Clip>();
        clip->name = clipDescriptor->name;
        clip->effect = instance.get();
        clip->props =
            std::make_unique<PropertySet>(this, instance->name + "/" + clip->name, clipInstanceProps());
        clip->props->copyFrom(*clipDescriptor->props);
        // Set after the copy so that it wins over the descriptor's values. The images take their
        // depth and components from the clip's frame instead, see newImage.
        clip->props->setString(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
        clip->props->setString(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
        instance->clips.push_back(std::move(clip));
    }
    for (const auto& paramDescriptor : descriptor->paramSet.params) {
        auto param = std::make_unique<Param>();
        param->type = paramDescriptor->type;
        param->name = paramDescriptor->name;
        param->props =
            std::make_unique<PropertySet>(this, instance->name + "/" + param->name, paramProps(param->type));
        param->props->copyFrom(*paramDescriptor->props);
        // The described default becomes the starting value for int and double parameters, read
        // from the first component. Other types keep the initial state of Param.
        if (param->props->has(kOfxParamPropDefault)) {
            const Property* def = param->props->find(kOfxParamPropDefault);
            if (def->type == PropType::Int) {
                param->intValue = param->props->getInt(kOfxParamPropDefault);
            } else if (def->type == PropType::Double) {
                param->doubleValue = param->props->getDouble(kOfxParamPropDefault);
            }
        }
        instance->paramSet.params.push_back(std::move(param));
    }
    Effect* raw = instance.get();
    // Owned by the host before the plug-in sees the handle, so that the instance can already be
    // found during the action.
    instances_.push_back(std::move(instance));
    const OfxStatus result = action(kOfxActionCreateInstance, raw, nullptr, nullptr);
    if (status != nullptr) {
        *status = result;
    }
    // Only kOfxStatOK counts here; kOfxStatReplyDefault also discards the instance. The plug-in
    // gets no destroy action for an instance it refused.
    if (result != kOfxStatOK) {
        instances_.pop_back();
        return nullptr;
    }
    return raw;
}

OfxStatus Host::render(Effect& instance, double time, OfxRectI window) {
    PropertySet in(this, "render/in",
                   {{kOfxPropTime, PropType::Double, 1, "0"},
                    {kOfxImageEffectPropFieldToRender, PropType::String, 1, kOfxImageFieldNone},
                    {kOfxImageEffectPropRenderWindow, PropType::Int, 4, "0"},
                    {kOfxImageEffectPropRenderScale, PropType::Double, 2, "1"},
                    {kOfxImageEffectPropSequentialRenderStatus, PropType::Int, 1, "0"},
                    {kOfxImageEffectPropInteractiveRenderStatus, PropType::Int, 1, "0"},
                    {kOfxImageEffectPropRenderQualityDraft, PropType::Int, 1, "0"}});
    in.setDouble(kOfxPropTime, time);
    // The window's order in the property is x1, y1, x2, y2. The property set is local, so its
    // handle is valid only during the action.
    const int corners[] = {window.x1, window.y1, window.x2, window.y2};
    for (int i = 0; i < 4; ++i) {
        in.setInt(kOfxImageEffectPropRenderWindow, corners[i], i);
    }
    return action(kOfxImageEffectActionRender, &instance, in.handle(), nullptr);
}

OfxStatus Host::instanceChanged(Effect& instance, const std::string& name, const std::string& type,
                                const std::string& reason) {
    PropertySet in(this, "instanceChanged/in",
                   {{kOfxPropType, PropType::String, 1, ""},
                    {kOfxPropName, PropType::String, 1, ""},
                    {kOfxPropChangeReason, PropType::String, 1, ""},
                    {kOfxPropTime, PropType::Double, 1, "0"},
                    {kOfxImageEffectPropRenderScale, PropType::Double, 2, "1"}});
    in.setString(kOfxPropType, type);
    in.setString(kOfxPropName, name);
    in.setString(kOfxPropChangeReason, reason);
    PropertySet bracket(this, "instanceChanged/bracket", {{kOfxPropChangeReason, PropType::String, 1, ""}});
    bracket.setString(kOfxPropChangeReason, reason);
    OfxStatus status = action(kOfxActionBeginInstanceChanged, &instance, bracket.handle(), nullptr);
    // A refused begin stops here: neither the change nor the end is sent.
    if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
        return status;
    }
    status = action(kOfxActionInstanceChanged, &instance, in.handle(), nullptr);
    // Sent even when the change failed, so that each accepted begin gets its end. The change's
    // failure takes precedence: kOfxStatFailed followed by an end with kOfxStatOK returns
    // kOfxStatFailed.
    const OfxStatus end = action(kOfxActionEndInstanceChanged, &instance, bracket.handle(), nullptr);
    return status != kOfxStatOK && status != kOfxStatReplyDefault ? status : end;
}

OfxStatus Host::destroyInstance(Effect& instance) {
    const OfxStatus status = action(kOfxActionDestroyInstance, &instance, nullptr, nullptr);
    // The instance is erased whatever the status, so the caller's reference is dangling after this
    // call. The erase follows the action because the plug-in still uses the handle there.
    for (auto it = instances_.begin(); it != instances_.end(); ++it) {
        if (it->get() == &instance) {
            instances_.erase(it);
            break;
        }
    }
    return status;
}

// Returns a copy taken under the lock, which later writes do not change.
std::vector<PropWrite> Host::writes() const {
    const std::lock_guard lock(mutex_);
    return writes_;
}

const PropWrite* Host::lastWrite(const std::string& set, const std::string& property, int index) const {
    const std::lock_guard lock(mutex_);
    // Walks from the newest write backwards. The result points into writes_, so use it before the
    // plug-in writes more properties.
    for (auto it = writes_.rbegin(); it != writes_.rend(); ++it) {
        if (it->set == set && it->property == property && it->index == index) {
            return &*it;
        }
    }
    return nullptr;
}

// Images fetched and not yet released; above 0 after a render, the plug-in still holds some.
std::size_t Host::imagesOutstanding() const {
    const std::lock_guard lock(mutex_);
    return images_.size();
}

std::size_t Host::imagesFetched() const {
    const std::lock_guard lock(mutex_);
    return imagesFetched_;
}

std::vector<Message> Host::messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
}

void Host::failCall(const std::string& function, OfxStatus status, const std::string& onlyFor) {
    const std::lock_guard lock(mutex_);
    // Entries add up and are not used up by a match: a failure lasts until clearFailures. An empty
    // onlyFor hits every call of the function.
    failures_.insert({function, {status, onlyFor}});
}

void Host::clearFailures() {
    const std::lock_guard lock(mutex_);
    failures_.clear();
}

void Host::hideSuite(const std::string& suite) {
    const std::lock_guard lock(mutex_);
    hiddenSuites_.insert(suite);
}

std::size_t Host::fetchCount(const std::string& suite) const {
    const std::lock_guard lock(mutex_);
    auto found = fetches_.find(suite);
    return found == fetches_.end() ? 0 : found->second;
}

bool Host::shouldFail(const char* function, const char* name, OfxStatus& status) const {
    const std::lock_guard lock(mutex_);
    auto range = failures_.equal_range(function);
    for (auto it = range.first; it != range.second; ++it) {
        // An entry limited to one name does not match a call that comes without a name. status is
        // left untouched when nothing matches.
        if (it->second.onlyFor.empty() || (name != nullptr && it->second.onlyFor == name)) {
            status = it->second.status;
            return true;
        }
    }
    return false;
}

void Host::recordWrite(PropWrite write) {
    const std::lock_guard lock(mutex_);
    writes_.push_back(std::move(write));
}

PropertySet* Host::newImage(Clip& clip) {
    auto image =
        std::make_unique<PropertySet>(this, clip.effect->name + "/" + clip.name + "/image", imageProps());
    Frame& frame = clip.frame;
    const auto rowBytes = static_cast<int>(frame.rowBytes());
    // The image refers to the clip's own pixels instead of copying them, so what the plug-in
    // writes lands in clip.frame. The frame's bytes must not be reallocated while an image is
    // outstanding.
    void* data = frame.bytes.data();
    int stride = rowBytes;
    // A negative stride starts at the last stored row: with 3 rows of 160 bytes, data is row(2)
    // and the stride is -160, leading to row(1) and row(0). The height test keeps an empty frame
    // from asking for row(-1).
    if (frame.negativeRowBytes && frame.height > 0) {
        data = frame.row(frame.height - 1);
        stride = -rowBytes;
    }
    image->setPointer(kOfxImagePropData, data);
    image->setInt(kOfxImagePropRowBytes, stride);
    const int bounds[] = {frame.bounds.x1, frame.bounds.y1, frame.bounds.x2, frame.bounds.y2};
    for (int i = 0; i < 4; ++i) {
        image->setInt(kOfxImagePropBounds, bounds[i], i);
        // The region of definition equals the bounds: an image always covers the whole clip.
        image->setInt(kOfxImagePropRegionOfDefinition, bounds[i], i);
    }
    image->setString(kOfxImageEffectPropPixelDepth, frame.depth);
    image->setString(kOfxImageEffectPropComponents, frame.components);
    PropertySet* raw = image.get();
    const std::lock_guard lock(mutex_);
    // The map owns the image until releaseImage erases it, and its size is what imagesOutstanding
    // reports.
    images_[raw] = std::move(image);
    ++imagesFetched_;
    return raw;
}

OfxStatus Host::releaseImage(OfxPropertySetHandle image) {
    const std::lock_guard lock(mutex_);
    auto found = images_.find(PropertySet::from(image));
    // A handle that is not among the outstanding images is refused and changes nothing.
    if (found == images_.end()) {
        return kOfxStatErrBadHandle;
    }
    images_.erase(found);
    return kOfxStatOK;
}

void Host::recordMessage(Message message) {
    const std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
}

}  // namespace ofxhost
