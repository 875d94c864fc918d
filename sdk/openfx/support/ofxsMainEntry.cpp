// The exports of the plug-in binary and the action dispatch of every factory's main entry.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ofxsPluginFactory.h"

namespace OFX {

// Default for factories with nothing to set up. dispatch calls load after the host's suites are
// loaded and unload before they are dropped, so overrides of both can use them.
void PluginFactory::load() {}
void PluginFactory::unload() {}

namespace Private {
namespace {

// Keeps the factories beside the OfxPlugin records made from them. The records are held by pointer
// so that the addresses given to the host stay the same when the vector grows or the list is
// moved.
struct PluginList {
    PluginFactoryArray factories;
    std::vector<std::unique_ptr<OfxPlugin>> plugins;
};

// Shared by all the plug-in records, so it cannot tell which plug-in the host called it for.
void setHostEntry(OfxHost* host) {
    setHost(host);
}

// Built on the first call of either export, once.
PluginList& pluginList() {
    // A function-local static is initialised once even when threads race for it. If registration
    // throws, it stays uninitialised and the next export call tries again; building into a local
    // means a half-filled list is never seen.
    static PluginList list = [] {
        PluginList built;
        Plugin::registerPluginFactories(built.factories);
        for (PluginFactory* factory : built.factories) {
            auto plugin = std::make_unique<OfxPlugin>();
            plugin->pluginApi = kOfxImageEffectPluginApi;
            plugin->apiVersion = kOfxImageEffectPluginApiVersion;
            // Borrowed, not copied: the factory's ID string has to stay in place and unchanged as
            // long as the host may read the record.
            plugin->pluginIdentifier = factory->getID().c_str();
            plugin->pluginVersionMajor = factory->getMajorVersion();
            plugin->pluginVersionMinor = factory->getMinorVersion();
            plugin->setHost = &setHostEntry;
            // The OFX entry point has no argument naming the plug-in, so the function comes from
            // the factory, while mainEntryStr is told which factory it serves.
            plugin->mainEntry = factory->getMainEntry();
            built.plugins.push_back(std::move(plugin));
        }
        return built;
    }();
    return list;
}

// Compares the text, because the host's action string need not have the same address as the
// constant.
bool is(const char* action, const char* name) {
    return std::strcmp(action, name) == 0;
}

// The entry point passes the handle as const void*, while the suites take a non-const effect
// handle.
OfxImageEffectHandle effectHandle(const void* handle) {
    return static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
}

OfxPointD renderScale(const PropertySet& args) {
    return {args.propGetDouble(kOfxImageEffectPropRenderScale, 0, false),
            args.propGetDouble(kOfxImageEffectPropRenderScale, 1, false)};
}

// Reads x1, y1, x2, y2. It does not pass the `false` that renderScale passes, so a window that
// cannot be read ends the action with an error.
OfxRectI renderWindow(const PropertySet& args) {
    return {args.propGetInt(kOfxImageEffectPropRenderWindow, 0),
            args.propGetInt(kOfxImageEffectPropRenderWindow, 1),
            args.propGetInt(kOfxImageEffectPropRenderWindow, 2),
            args.propGetInt(kOfxImageEffectPropRenderWindow, 3)};
}

// The instance behind an effect handle (set by the create-instance action).
ImageEffect* instanceOf(const void* handle) {
    OfxPropertySetHandle props = nullptr;
    // The order matters: the handle and the suite are tested before the suite is called. The three
    // failures give the same bad-handle status.
    if (handle == nullptr || suites().imageEffect == nullptr ||
        suites().imageEffect->getPropertySet(effectHandle(handle), &props) != kOfxStatOK) {
        throw Exception::Suite(kOfxStatErrBadHandle, "no effect instance");
    }
    // The cast from void* is valid because the create action stores the pointer as an
    // ImageEffect*. Storing a pointer to a derived class there could give a wrong address.
    auto* effect =
        static_cast<ImageEffect*>(PropertySet(props).propGetPointer(kOfxPropInstanceData, 0, false));
    // Null before the create action has stored an instance and again after the destroy action has
    // cleared it.
    if (effect == nullptr) {
        throw Exception::Suite(kOfxStatErrBadHandle, "no effect instance");
    }
    return effect;
}

// Finds the instance, unpacks the arguments of the action, calls one operation and writes its
// answer to `out`. Branches that do not return reach kOfxStatOK at the end; an operation that
// returns false gives kOfxStatReplyDefault. Exceptions pass through to mainEntryStr, which turns
// them into a status.
OfxStatus instanceAction(const char* action, const void* handle, const PropertySet& in,
                         const PropertySet& out) {
    ImageEffect* effect = instanceOf(handle);
    if (is(action, kOfxActionDestroyInstance)) {
        // Cleared before the delete so that the host's property does not point at a dead object.
        // If this write throws, the instance is still whole and still attached.
        effect->getPropertySet().propSetPointer(kOfxPropInstanceData, nullptr);
        delete effect;
    } else if (is(action, kOfxImageEffectActionRender)) {
        RenderArguments args;
        args.time = in.propGetDouble(kOfxPropTime);
        args.renderScale = renderScale(in);
        args.renderWindow = renderWindow(in);
        args.fieldToRender = in.propGetString(kOfxImageEffectPropFieldToRender, 0, false);
        args.sequentialRenderStatus = in.propGetInt(kOfxImageEffectPropSequentialRenderStatus, 0, false) != 0;
        args.interactiveRenderStatus =
            in.propGetInt(kOfxImageEffectPropInteractiveRenderStatus, 0, false) != 0;
        effect->render(args);
    } else if (is(action, kOfxActionInstanceChanged)) {
        InstanceChangedArgs args;
        args.reason = mapStrToInstanceChangeReason(in.propGetString(kOfxPropChangeReason, 0, false));
        args.time = in.propGetDouble(kOfxPropTime, 0, false);
        args.renderScale = renderScale(in);
        const std::string type = in.propGetString(kOfxPropType);
        const std::string name = in.propGetString(kOfxPropName);
        // The host uses one action for both kinds of change and the type text picks the operation.
        // Another type calls nothing and still answers kOfxStatOK.
        if (type == kOfxTypeParameter) {
            effect->instanceChanged(args, name);
        } else if (type == kOfxTypeClip) {
            effect->changedClip(args, name);
        }
    } else if (is(action, kOfxActionBeginInstanceChanged)) {
        effect->beginChanged(mapStrToInstanceChangeReason(in.propGetString(kOfxPropChangeReason, 0, false)));
    } else if (is(action, kOfxActionEndInstanceChanged)) {
        effect->endChanged(mapStrToInstanceChangeReason(in.propGetString(kOfxPropChangeReason, 0, false)));
    } else if (is(action, kOfxActionPurgeCaches)) {
        effect->purgeCaches();
    } else if (is(action, kOfxActionSyncPrivateData)) {
        effect->syncPrivateData();
    } else if (is(action, kOfxActionBeginInstanceEdit)) {
        effect->beginEdit();
    } else if (is(action, kOfxActionEndInstanceEdit)) {
        effect->endEdit();
    } else if (is(action, kOfxImageEffectActionBeginSequenceRender) ||
               is(action, kOfxImageEffectActionEndSequenceRender)) {
        // Begin and end carry the same arguments (the end type is an alias of this one), so they
        // are read once and the action is tested again just for the call.
        BeginSequenceRenderArguments args;
        args.frameRange = {in.propGetDouble(kOfxImageEffectPropFrameRange, 0, false),
                           in.propGetDouble(kOfxImageEffectPropFrameRange, 1, false)};
        args.frameStep = in.propGetDouble(kOfxImageEffectPropFrameStep, 0, false);
        args.isInteractive = in.propGetInt(kOfxPropIsInteractive, 0, false) != 0;
        args.renderScale = renderScale(in);
        if (is(action, kOfxImageEffectActionBeginSequenceRender)) {
            effect->beginSequenceRender(args);
        } else {
            effect->endSequenceRender(args);
        }
    } else if (is(action, kOfxImageEffectActionIsIdentity)) {
        IsIdentityArguments args;
        args.time = in.propGetDouble(kOfxPropTime, 0, false);
        args.renderScale = renderScale(in);
        args.renderWindow = renderWindow(in);
        args.fieldToRender = in.propGetString(kOfxImageEffectPropFieldToRender, 0, false);
        std::string clip;
        // Starts at the requested time, so an effect that sets just the clip name means "that
        // clip, same time". With time 12 and the name set to "Source", the reply is Source at 12.
        double time = args.time;
        if (!effect->isIdentity(args, clip, time)) {
            return kOfxStatReplyDefault;
        }
        out.propSetString(kOfxPropName, clip);
        out.propSetDouble(kOfxPropTime, time);
    } else if (is(action, kOfxImageEffectActionGetRegionOfDefinition)) {
        RegionOfDefinitionArguments args{in.propGetDouble(kOfxPropTime, 0, false), renderScale(in)};
        OfxRectD rod{0.0, 0.0, 0.0, 0.0};
        if (!effect->getRegionOfDefinition(args, rod)) {
            return kOfxStatReplyDefault;
        }
        // Flattened in the index order of the property. A region from (0, 0) to (1920, 1080) puts
        // 1920 at index 2 and 1080 at index 3.
        const double values[] = {rod.x1, rod.y1, rod.x2, rod.y2};
        for (int i = 0; i < 4; ++i) {
            out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, values[i], i);
        }
    } else if (is(action, kOfxImageEffectActionGetRegionsOfInterest)) {
        RegionsOfInterestArguments args;
        args.time = in.propGetDouble(kOfxPropTime, 0, false);
        args.renderScale = renderScale(in);
        args.regionOfInterest = {in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 0, false),
                                 in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 1, false),
                                 in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 2, false),
                                 in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 3, false)};
        // Here, as for frames needed and clip preferences, the effect writes its results into
        // `out` itself; the return value just chooses the status.
        return effect->getRegionsOfInterest(args, out) ? kOfxStatOK : kOfxStatReplyDefault;
    } else if (is(action, kOfxImageEffectActionGetFramesNeeded)) {
        FramesNeededArguments args{in.propGetDouble(kOfxPropTime, 0, false)};
        return effect->getFramesNeeded(args, out) ? kOfxStatOK : kOfxStatReplyDefault;
    } else if (is(action, kOfxImageEffectActionGetClipPreferences)) {
        return effect->getClipPreferences(out) ? kOfxStatOK : kOfxStatReplyDefault;
    } else if (is(action, kOfxImageEffectActionGetTimeDomain)) {
        OfxRangeD range{0.0, 0.0};
        if (!effect->getTimeDomain(range)) {
            return kOfxStatReplyDefault;
        }
        out.propSetDouble(kOfxImageEffectPropFrameRange, range.min, 0);
        out.propSetDouble(kOfxImageEffectPropFrameRange, range.max, 1);
    } else {
        // The list in isInstanceAction and the branches above cover the same actions, so this is
        // reached if an action is added to the list without a branch here.
        return kOfxStatReplyDefault;
    }
    return kOfxStatOK;
}

// Keeps unknown actions away from instanceAction, which would report a bad handle for them when no
// instance exists. A new instance action needs an entry here and a branch there; with the branch
// alone it would never be reached.
bool isInstanceAction(const char* action) {
    static constexpr const char* kActions[] = {
        kOfxActionDestroyInstance,
        kOfxImageEffectActionRender,
        kOfxActionInstanceChanged,
        kOfxActionBeginInstanceChanged,
        kOfxActionEndInstanceChanged,
        kOfxActionPurgeCaches,
        kOfxActionSyncPrivateData,
        kOfxActionBeginInstanceEdit,
        kOfxActionEndInstanceEdit,
        kOfxImageEffectActionBeginSequenceRender,
        kOfxImageEffectActionEndSequenceRender,
        kOfxImageEffectActionIsIdentity,
        kOfxImageEffectActionGetRegionOfDefinition,
        kOfxImageEffectActionGetRegionsOfInterest,
        kOfxImageEffectActionGetFramesNeeded,
        kOfxImageEffectActionGetClipPreferences,
        kOfxImageEffectActionGetTimeDomain,
    };
    for (const char* known : kActions) {
        if (is(action, known)) {
            return true;
        }
    }
    return false;
}

// The actions this library turns into operations (load and unload aside).
bool isKnownAction(const char* action) {
    return is(action, kOfxActionDescribe) || is(action, kOfxImageEffectActionDescribeInContext) ||
           is(action, kOfxActionCreateInstance) || isInstanceAction(action);
}

// Handles the actions in the order of a plug-in's life. Load comes first because it makes the
// suites available, and the test after it stops whatever needs them.
OfxStatus dispatch(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                   OfxPropertySetHandle outArgs, PluginFactory& factory) {
    if (is(action, kOfxActionLoad)) {
        const OfxStatus status = loadHost();
        // If the host cannot be loaded, the factory's load is not called and the host gets the
        // status as it is.
        if (status != kOfxStatOK) {
            return status;
        }
        factory.load();
        return kOfxStatOK;
    }
    // The property suite pointer serves as the "loaded" mark.
    if (suites().property == nullptr) {
        // Nothing but load is possible before load (or after unload); an action this library
        // does not know still answers "default", as it does at any other time.
        if (is(action, kOfxActionUnload)) {
            // Unloading what is not loaded succeeds without calling the factory, so a repeated
            // unload does not run its clean-up twice.
            return kOfxStatOK;
        }
        return isKnownAction(action) ? kOfxStatErrMissingHostFeature : kOfxStatReplyDefault;
    }
    const PropertySet in(inArgs);
    const PropertySet out(outArgs);
    if (is(action, kOfxActionUnload)) {
        // The factory goes first because its clean-up may still call the host; after unloadHost
        // the suites are gone.
        factory.unload();
        unloadHost();
        return kOfxStatOK;
    }
    if (is(action, kOfxActionDescribe)) {
        // The descriptor is a local, so it and the clip and parameter descriptors it owns end with
        // this block. A factory must not keep pointers to them.
        ImageEffectDescriptor descriptor(effectHandle(handle));
        factory.describe(descriptor);
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionDescribeInContext)) {
        // The context comes from the action's arguments here, while the create action below reads
        // it from the instance's own property set.
        const ContextEnum context = mapStrToContextEnum(in.propGetString(kOfxImageEffectPropContext));
        ImageEffectDescriptor descriptor(effectHandle(handle));
        factory.describeInContext(descriptor, context);
        return kOfxStatOK;
    }
    if (is(action, kOfxActionCreateInstance)) {
        OfxPropertySetHandle props = nullptr;
        throwSuiteStatusException(suites().imageEffect->getPropertySet(effectHandle(handle), &props),
                                  "getPropertySet");
        const PropertySet instanceProps(props);
        const ContextEnum context =
            mapStrToContextEnum(instanceProps.propGetString(kOfxImageEffectPropContext));
        // Owned here until the host holds the pointer: if storing it throws, the new instance is
        // deleted instead of leaking.
        std::unique_ptr<ImageEffect> effect(factory.createInstance(effectHandle(handle), context));
        // A factory may decline by returning null; the host then gets kOfxStatFailed and no
        // instance data is written.
        if (!effect) {
            return kOfxStatFailed;
        }
        instanceProps.propSetPointer(kOfxPropInstanceData, effect.get());
        // Ownership passes to the host's instance data, and the destroy action deletes the object.
        // Releasing before the write had succeeded would lose it on a throw.
        effect.release();
        return kOfxStatOK;
    }
    if (isInstanceAction(action)) {
        return instanceAction(action, handle, in, out);
    }
    return kOfxStatReplyDefault;
}

}  // namespace

// The boundary between the C host and the C++ code. Exceptions must not cross it, so each one
// becomes a status: a suite error keeps its own, running out of memory gives kOfxStatErrMemory,
// and anything else gives kOfxStatFailed.
OfxStatus mainEntryStr(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                       OfxPropertySetHandle outArgs, PluginFactory& factory) {
    // Tested first because the action comparisons use strcmp, which must not be given null.
    if (action == nullptr) {
        return kOfxStatErrValue;
    }
    try {
        return dispatch(action, handle, inArgs, outArgs, factory);
    } catch (const Exception::Suite& e) {
        return e.status();
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatFailed;
    }
}

}  // namespace Private
}  // namespace OFX

extern "C" {

// The attribute keeps the symbol exported even when the binary is built with hidden visibility. If
// the list cannot be built, the host is told there are no plug-ins.
__attribute__((visibility("default"))) int OfxGetNumberOfPlugins(void) {
    try {
        return static_cast<int>(OFX::Private::pluginList().plugins.size());
    } catch (...) {
        return 0;
    }
}

// Valid indices run from 0 to the count less one: with two plug-ins, 0 and 1 give a record, while
// -1 and 2 give nullptr. The record stays owned by the static list, so the host must not free it.
__attribute__((visibility("default"))) OfxPlugin* OfxGetPlugin(int nth) {
    try {
        auto& plugins = OFX::Private::pluginList().plugins;
        if (nth < 0 || static_cast<std::size_t>(nth) >= plugins.size()) {
            return nullptr;
        }
        return plugins[static_cast<std::size_t>(nth)].get();
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
