#pragma once
// The OpenFX test host: loads a plug-in bundle through the C interface only and drives it.
//
// It finds `<NAME>.ofx.bundle/Contents/Linux-x86-64/<NAME>.ofx` below a folder (recursively,
// skipping names that start with '@'), loads it with dlopen, checks the plug-in's API name and
// version, hands over its OfxHost (a property set with name, label and version label) and serves
// the property, image-effect, parameter, memory, multi-thread and message suites. It owns every
// property set, parameter, clip and image: images are RGBA in 8-bit, 16-bit, half or float with
// a row padding of the caller's choice, rows bottom-up as OpenFX has them. It records every
// property the plug-in writes, every image fetched and released and every message, and it can
// make any suite function fail (`failCall`) or a suite be missing (`hideSuite`). Its destructor
// destroys the instances left and unloads a loaded plug-in, as a quitting host does; the binary
// stays loaded until the process ends, as hosts keep their plug-ins, unless `closeBinary` closes it
// first (a host that unloads its plug-ins). Actions may run on several threads at once for
// different instances.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "OpenFX.h"
#include "PropertySet.h"

namespace ofxhost {

struct HostOptions {
    std::string name = "org.fringelux.testhost";
    std::string label = "Fringelux Test Host";
    std::string versionLabel = "2.5.1";
    std::vector<int> version = {2, 5, 1};
    unsigned int threads = 4;  // CPUs the multi-thread suite reports
};

// One parameter (descriptor or instance): its type, its properties and (instances) its value.
struct Param {
    static constexpr unsigned kMagic = 0x0FA2A3A4u;
    unsigned magic = kMagic;
    std::string type;
    std::string name;
    std::unique_ptr<PropertySet> props;
    int intValue = 0;
    double doubleValue = 0.0;
};

struct ParamSet {
    static constexpr unsigned kMagic = 0x0FA2A3A5u;
    unsigned magic = kMagic;
    std::unique_ptr<PropertySet> props;
    std::vector<std::unique_ptr<Param>> params;  // in definition order
    Param* find(const std::string& name) const;
};

// Pixels of one image owned by the host: `height` rows of `width` RGBA pixels of `depth`, each
// row followed by `padding` bytes.
struct Frame {
    std::string depth = kOfxBitDepthFloat;
    std::string components = kOfxImageComponentRGBA;
    int width = 0;
    int height = 0;
    int padding = 0;
    bool negativeRowBytes = false;  // hand the rows out top-down (data = last row, negative stride)
    OfxRectI bounds{0, 0, 0, 0};    // default: (0, 0, width, height)
    std::vector<std::uint8_t> bytes;

    Frame() = default;
    Frame(std::string bitDepth, int w, int h, int rowPadding = 0);
    std::size_t bytesPerPixel() const;
    std::size_t rowBytes() const {
        return static_cast<std::size_t>(width) * bytesPerPixel() + static_cast<std::size_t>(padding);
    }
    std::uint8_t* row(int y) { return bytes.data() + static_cast<std::size_t>(y) * rowBytes(); }
    const std::uint8_t* row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * rowBytes(); }
    // Channel c (0 r, 1 g, 2 b, 3 a) of pixel (x, y) (y counted from the bottom row) in 0..1
    // for the integer depths; `set` takes the same scale.
    double get(int x, int y, int c) const;
    void set(int x, int y, int c, double value);
    bool paddingIntact(std::uint8_t fill = 0xEE) const;
};

struct Clip {
    static constexpr unsigned kMagic = 0x0FA2A3A6u;
    unsigned magic = kMagic;
    std::string name;
    std::unique_ptr<PropertySet> props;
    struct Effect* effect = nullptr;
    Frame frame;           // instances: the pixels the clip hands out
    bool hasImage = true;  // false: clipGetImage fails as for an unconnected clip
};

struct Effect {
    static constexpr unsigned kMagic = 0x0FA2A3A7u;
    unsigned magic = kMagic;
    std::string name;     // "plugin", a context name, or "instance<n>"
    std::string context;  // for context descriptors and instances
    std::unique_ptr<PropertySet> props;
    ParamSet paramSet;
    std::vector<std::unique_ptr<Clip>> clips;
    Clip* clip(const std::string& clipName) const;
    Param* param(const std::string& paramName) const { return paramSet.find(paramName); }
};

struct Message {
    std::string type;
    std::string id;
    std::string text;
};

class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Finds the first bundle below `folder`, loads it and picks its plug-in `identifier` (or the
    // first). False with `error` set when anything is missing or does not fit.
    bool loadBundle(const std::string& folder, std::string& error, const std::string& identifier = "");
    const std::string& binaryPath() const { return binaryPath_; }
    int pluginCount() const;  // asks the binary again
    // Closes the binary (dlclose / FreeLibrary) and forgets the plug-in, its descriptors and
    // instances without sending another action: what follows is up to the caller (the actions it
    // sent before, unload or not, decide what the plug-in was told). False with `error` set when
    // the system refuses.
    bool closeBinary(std::string& error);
    OfxPlugin* plugin() const { return plugin_; }

    // Actions (each returns the plug-in's status).
    OfxStatus load();
    OfxStatus unload();
    OfxStatus describe();
    OfxStatus describeInContext(const std::string& context);
    // A new instance of a described context, its clips and parameters copied from the context's
    // descriptor, parameters at their defaults. nullptr (and `status`) when the plug-in refuses.
    Effect* createInstance(const std::string& context, OfxStatus* status = nullptr);
    OfxStatus render(Effect& instance, double time, OfxRectI window);
    OfxStatus instanceChanged(Effect& instance, const std::string& name,
                              const std::string& type = kOfxTypeParameter,
                              const std::string& reason = kOfxChangeUserEdited);
    OfxStatus destroyInstance(Effect& instance);
    OfxStatus action(const char* action, const void* handle, OfxPropertySetHandle in,
                     OfxPropertySetHandle out);

    // What the plug-in described.
    Effect& pluginDescriptor() { return descriptor_; }
    Effect* contextDescriptor(const std::string& context);

    // The property writes of the plug-in so far, and the last value written to (set, property,
    // index), if any.
    std::vector<PropWrite> writes() const;
    const PropWrite* lastWrite(const std::string& set, const std::string& property, int index = 0) const;

    // Images handed out and not yet released; images handed out in total.
    std::size_t imagesOutstanding() const;
    std::size_t imagesFetched() const;
    std::vector<Message> messages() const;

    // Failure knobs: `function` (a suite member's name, for example "clipGetImage") returns
    // `status`, for every call or only when its name argument (clip, parameter, property, suite)
    // equals `onlyFor`. `hideSuite` makes fetchSuite answer NULL for that suite.
    void failCall(const std::string& function, OfxStatus status, const std::string& onlyFor = "");
    void clearFailures();
    void hideSuite(const std::string& suite);
    std::size_t fetchCount(const std::string& suite) const;

    // Suite plumbing (used by the suite functions).
    bool shouldFail(const char* function, const char* name, OfxStatus& status) const;
    void recordWrite(PropWrite write);
    PropertySet* newImage(Clip& clip);
    OfxStatus releaseImage(OfxPropertySetHandle image);
    void recordMessage(Message message);
    const void* fetchSuite(const char* name, int version);
    unsigned int threads() const { return options_.threads; }
    static Host* current();

private:
    HostOptions options_;
    OfxHost ofxHost_{};
    std::unique_ptr<PropertySet> hostProps_;
    void* library_ = nullptr;
    std::string binaryPath_;
    OfxGetNumberOfPluginsFunction* getNumber_ = nullptr;
    OfxPlugin* plugin_ = nullptr;
    bool loaded_ = false;

    Effect descriptor_;
    std::map<std::string, std::unique_ptr<Effect>> contexts_;
    std::vector<std::unique_ptr<Effect>> instances_;
    int instanceCounter_ = 0;

    mutable std::mutex mutex_;
    std::vector<PropWrite> writes_;
    std::map<PropertySet*, std::unique_ptr<PropertySet>> images_;
    std::size_t imagesFetched_ = 0;
    std::vector<Message> messages_;
    struct Failure {
        OfxStatus status;
        std::string onlyFor;
    };
    std::multimap<std::string, Failure> failures_;
    std::set<std::string> hiddenSuites_;
    std::map<std::string, std::size_t> fetches_;
};

}  // namespace ofxhost
