#pragma once
// The OpenFX support library, plug-in side: factories, the plug-in list and the exports.
//
// The binary exports `OfxGetNumberOfPlugins` and `OfxGetPlugin` (ofxsMainEntry.cpp). On the
// first call of either, the library calls the plug-in's `OFX::Plugin::registerPluginFactories`
// once to build its list, and from then on reports one OfxPlugin per factory. Each factory's main
// entry turns the actions into the virtual operations below (slot order) and the instance's
// operations (OFX::ImageEffect); any exception becomes the action's status, unknown actions
// answer kOfxStatReplyDefault. `load` may follow `unload` in the same process.
#include <string>
#include <vector>

#include "ofxsDescriptors.h"
#include "ofxsImageEffect.h"

namespace OFX {

class PluginFactory {
public:
    virtual void load();                                                                        // 0
    virtual void unload();                                                                      // 1
    virtual void describe(ImageEffectDescriptor& desc) = 0;                                     // 2
    virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;       // 3
    virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;  // 4
    virtual const std::string& getID() const = 0;                                               // 5
    virtual const std::string& getUID() const = 0;                                              // 6
    virtual unsigned int getMajorVersion() const = 0;                                           // 7
    virtual unsigned int getMinorVersion() const = 0;                                           // 8
    virtual OfxPluginEntryPoint* getMainEntry() const = 0;                                      // 9
    virtual ~PluginFactory() = default;  // declared last: it takes the slots after 9

    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

protected:
    PluginFactory() = default;
};

using PluginFactoryArray = std::vector<PluginFactory*>;

namespace Private {
// Runs one action for `factory`; never throws.
OfxStatus mainEntryStr(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                       OfxPropertySetHandle outArgs, PluginFactory& factory);
}  // namespace Private

// The C main entry of the factory type T (one per type: it reaches the one T object).
template <class T>
class FactoryMainEntryHelper {
protected:
    FactoryMainEntryHelper() = default;
    ~FactoryMainEntryHelper() = default;

    static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
        if (instance_ == nullptr) {
            return kOfxStatErrFatal;
        }
        return Private::mainEntryStr(action, handle, inArgs, outArgs, *instance_);
    }

    static inline PluginFactory* instance_ = nullptr;
};

template <class T>
class PluginFactoryHelper : public PluginFactory, public FactoryMainEntryHelper<T> {
public:
    PluginFactoryHelper(const std::string& id, unsigned int versionMajor, unsigned int versionMinor)
        : id_(id),
          uid_(id + "_v" + std::to_string(versionMajor) + "." + std::to_string(versionMinor)),
          major_(versionMajor),
          minor_(versionMinor) {
        FactoryMainEntryHelper<T>::instance_ = this;
    }

    const std::string& getID() const override { return id_; }
    const std::string& getUID() const override { return uid_; }
    unsigned int getMajorVersion() const override { return major_; }
    unsigned int getMinorVersion() const override { return minor_; }
    OfxPluginEntryPoint* getMainEntry() const override { return &FactoryMainEntryHelper<T>::mainEntry; }

private:
    std::string id_;
    std::string uid_;
    unsigned int major_;
    unsigned int minor_;
};

namespace Plugin {
// Supplied by the plug-in: appends its factories. Called once per process.
void registerPluginFactories(PluginFactoryArray& factories);
}  // namespace Plugin

}  // namespace OFX
