// The suites the test host serves, as C function tables over the host's objects.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Host.h"

namespace ofxhost {
namespace {

// Checks a handle against the type it should stand for: null or a different magic gives nullptr.
// It serves the types with a readable magic member, such as Effect, Clip, Param and ParamSet;
// property sets go through PropertySet::from. The handle must point at readable memory, since the
// magic is read from there.
template <class T>
T* as(const void* handle) {
    auto* object = static_cast<T*>(const_cast<void*>(handle));
    return object != nullptr && object->magic == T::kMagic ? object : nullptr;
}

// Lets the host make a suite call fail on purpose. It has to be a macro because the return must
// leave the suite function that uses it, and the do/while makes it act as one statement. The name
// may be null where a call has no object name, so shouldFail must accept that.
#define FRINGELUX_HOST_FAIL(function, name)                            \
    do {                                                               \
        OfxStatus injected = kOfxStatOK;                               \
        if (Host::current()->shouldFail(function, (name), injected)) { \
            return injected;                                           \
        }                                                              \
    } while (false)

// --- property suite ---

OfxStatus setValue(OfxPropertySetHandle props, const char* name, int index, PropType type, const PropValue& v,
                   const char* function) {
    // Comes before the handle check, so an injected status wins even over a bad handle.
    FRINGELUX_HOST_FAIL(function, name);
    PropertySet* set = PropertySet::from(props);
    // Passing true for record is what separates plug-in writes from host-side setters: these end
    // up in the host's log.
    return set == nullptr ? kOfxStatErrBadHandle : set->write(name, index, type, v, true);
}

// Shared path of the numeric and pointer getters. The function argument carries the name of the
// public entry, so that a failure can be injected for one getter and not for the others.
OfxStatus getValue(OfxPropertySetHandle props, const char* name, int index, PropType type, PropValue& v,
                   const char* function) {
    FRINGELUX_HOST_FAIL(function, name);
    PropertySet* set = PropertySet::from(props);
    return set == nullptr ? kOfxStatErrBadHandle : set->read(name, index, type, v);
}

OfxStatus propSetPointer(OfxPropertySetHandle p, const char* n, int i, void* value) {
    PropValue v;
    v.p = value;
    return setValue(p, n, i, PropType::Pointer, v, "propSetPointer");
}
// A null text is stored and recorded as an empty string, since std::string cannot be built from
// null.
OfxStatus propSetString(OfxPropertySetHandle p, const char* n, int i, const char* value) {
    PropValue v;
    v.s = value != nullptr ? value : "";
    return setValue(p, n, i, PropType::String, v, "propSetString");
}
OfxStatus propSetDouble(OfxPropertySetHandle p, const char* n, int i, double value) {
    PropValue v;
    v.d = value;
    return setValue(p, n, i, PropType::Double, v, "propSetDouble");
}
OfxStatus propSetInt(OfxPropertySetHandle p, const char* n, int i, int value) {
    PropValue v;
    v.i = value;
    return setValue(p, n, i, PropType::Int, v, "propSetInt");
}
// The N variants call the single-value function for each index, so failure injection sees the
// single name, such as propSetPointer, and the log gets one entry per value. The first failure
// ends the loop and earlier values stay written: three values for a property of dimension 2 store
// two and return kOfxStatErrBadIndex. A count of 0 returns kOfxStatOK without looking at the
// handle.
OfxStatus propSetPointerN(OfxPropertySetHandle p, const char* n, int count, void* const* values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propSetPointer(p, n, i, values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
// Null elements become empty strings through propSetString. On a variable property holding five
// values, writing three replaces the first three and leaves the other two, so the dimension stays
// 5; a reset first would shorten it.
OfxStatus propSetStringN(OfxPropertySetHandle p, const char* n, int count, const char* const* values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propSetString(p, n, i, values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
OfxStatus propSetDoubleN(OfxPropertySetHandle p, const char* n, int count, const double* values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propSetDouble(p, n, i, values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
// Filling an empty variable property works because the indices rise from 0, each one equal to the
// size at that moment.
OfxStatus propSetIntN(OfxPropertySetHandle p, const char* n, int count, const int* values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propSetInt(p, n, i, values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
// A null output pointer is accepted: the status still tells whether the value exists. On failure
// the output is not touched, and the other single-value getters act alike.
OfxStatus propGetPointer(OfxPropertySetHandle p, const char* n, int i, void** value) {
    PropValue v;
    const OfxStatus s = getValue(p, n, i, PropType::Pointer, v, "propGetPointer");
    if (s == kOfxStatOK && value != nullptr) {
        *value = v.p;
    }
    return s;
}
OfxStatus propGetString(OfxPropertySetHandle p, const char* n, int i, char** value) {
    // The text stays owned by the host: it lives in the property set.
    FRINGELUX_HOST_FAIL("propGetString", n);
    PropertySet* set = PropertySet::from(p);
    if (set == nullptr) {
        return kOfxStatErrBadHandle;
    }
    PropValue v;
    // This read does the checks only. Its result is a local copy whose text ends with this
    // function, so the returned pointer must come from the stored value below.
    const OfxStatus s = set->read(n, i, PropType::String, v);
    if (s == kOfxStatOK && value != nullptr) {
        // After a successful read the property and the index are known to exist, so no further
        // check is needed. The pointer holds until that value is overwritten, reset or moved;
        // appending to a variable property may move its values.
        const Property* property = set->find(n);
        *value = const_cast<char*>(property->values[static_cast<std::size_t>(i)].s.c_str());
    }
    return s;
}
OfxStatus propGetDouble(OfxPropertySetHandle p, const char* n, int i, double* value) {
    PropValue v;
    const OfxStatus s = getValue(p, n, i, PropType::Double, v, "propGetDouble");
    if (s == kOfxStatOK && value != nullptr) {
        *value = v.d;
    }
    return s;
}
OfxStatus propGetInt(OfxPropertySetHandle p, const char* n, int i, int* value) {
    PropValue v;
    const OfxStatus s = getValue(p, n, i, PropType::Int, v, "propGetInt");
    if (s == kOfxStatOK && value != nullptr) {
        *value = v.i;
    }
    return s;
}
// Stops at the first failure, with the elements before it already filled in. Asking for more
// values than the property holds therefore ends in kOfxStatErrBadIndex.
OfxStatus propGetPointerN(OfxPropertySetHandle p, const char* n, int count, void** values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propGetPointer(p, n, i, &values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
// Each returned pointer refers to text inside the set, with the same lifetime as one from
// propGetString.
OfxStatus propGetStringN(OfxPropertySetHandle p, const char* n, int count, char** values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propGetString(p, n, i, &values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
OfxStatus propGetDoubleN(OfxPropertySetHandle p, const char* n, int count, double* values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propGetDouble(p, n, i, &values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
OfxStatus propGetIntN(OfxPropertySetHandle p, const char* n, int count, int* values) {
    for (int i = 0; i < count; ++i) {
        if (const OfxStatus s = propGetInt(p, n, i, &values[i]); s != kOfxStatOK) {
            return s;
        }
    }
    return kOfxStatOK;
}
// Unlike the setters, a reset leaves no entry in the write log.
OfxStatus propReset(OfxPropertySetHandle p, const char* n) {
    FRINGELUX_HOST_FAIL("propReset", n);
    PropertySet* set = PropertySet::from(p);
    return set == nullptr ? kOfxStatErrBadHandle : set->reset(n);
}
OfxStatus propGetDimension(OfxPropertySetHandle p, const char* n, int* count) {
    FRINGELUX_HOST_FAIL("propGetDimension", n);
    PropertySet* set = PropertySet::from(p);
    return set == nullptr ? kOfxStatErrBadHandle : set->getDimension(n, count);
}

// The initialiser is positional, so the order must follow the fields of the OFX struct.
const OfxPropertySuiteV1 kPropertySuite = {
    propSetPointer,  propSetString,  propSetDouble,  propSetInt,    propSetPointerN, propSetStringN,
    propSetDoubleN,  propSetIntN,    propGetPointer, propGetString, propGetDouble,   propGetInt,
    propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN,   propReset,       propGetDimension,
};

// --- image-effect suite ---

OfxStatus getPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* props) {
    // There is no object name to match here, so the injection check gets null.
    FRINGELUX_HOST_FAIL("getPropertySet", nullptr);
    Effect* e = as<Effect>(effect);
    // A missing output pointer is reported with the same status as a bad effect.
    if (e == nullptr || props == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *props = e->props->handle();
    return kOfxStatOK;
}
// The parameter set is a member of the effect, so the handle is an address inside it and is valid
// only as long as the effect lives. as<ParamSet> later recognises it by its own magic.
OfxStatus getParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* paramSet) {
    FRINGELUX_HOST_FAIL("getParamSet", nullptr);
    Effect* e = as<Effect>(effect);
    if (e == nullptr || paramSet == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *paramSet = reinterpret_cast<OfxParamSetHandle>(&e->paramSet);
    return kOfxStatOK;
}
// Creates a clip with its descriptor properties and hands it to the effect, which owns it from
// then on. A second definition of the same name is refused and leaves the first one unchanged.
OfxStatus clipDefine(OfxImageEffectHandle effect, const char* name, OfxPropertySetHandle* props) {
    FRINGELUX_HOST_FAIL("clipDefine", name);
    Effect* e = as<Effect>(effect);
    if (e == nullptr || name == nullptr) {
        return kOfxStatErrBadHandle;
    }
    if (e->clip(name) != nullptr) {
        return kOfxStatErrExists;
    }
    auto clip = std::make_unique<Clip>();
    clip->name = name;
    clip->effect = e;
    // The set name is what the write log shows: clip Source of an effect named blur logs as
    // blur/Source.
    clip->props = std::make_unique<PropertySet>(Host::current(), e->name + "/" + name, clipDescriptorProps());
    clip->props->setString(kOfxPropName, name);
    // The handle has to be taken before the clip is moved into the list, because the local pointer
    // is null afterwards. It stays valid when the list grows, as the set has its own heap
    // allocation.
    if (props != nullptr) {
        *props = clip->props->handle();
    }
    e->clips.push_back(std::move(clip));
    return kOfxStatOK;
}
OfxStatus clipGetHandle(OfxImageEffectHandle effect, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
    FRINGELUX_HOST_FAIL("clipGetHandle", name);
    Effect* e = as<Effect>(effect);
    // A null name is treated like a name that was not found, so with a valid effect it gives
    // kOfxStatErrUnknown.
    Clip* c = e != nullptr && name != nullptr ? e->clip(name) : nullptr;
    if (c == nullptr) {
        return e == nullptr ? kOfxStatErrBadHandle : kOfxStatErrUnknown;
    }
    // Both outputs are optional; a caller may ask for the clip, its properties or neither.
    if (clip != nullptr) {
        *clip = reinterpret_cast<OfxImageClipHandle>(c);
    }
    if (props != nullptr) {
        *props = c->props->handle();
    }
    return kOfxStatOK;
}
OfxStatus clipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* props) {
    Clip* c = as<Clip>(clip);
    if (c == nullptr || props == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *props = c->props->handle();
    return kOfxStatOK;
}
// Time and region are ignored, so the request does not depend on the frame or area asked for. The
// returned handle is given back through clipReleaseImage.
OfxStatus clipGetImage(OfxImageClipHandle clip, OfxTime, const OfxRectD*, OfxPropertySetHandle* image) {
    Clip* c = as<Clip>(clip);
    if (c == nullptr || image == nullptr) {
        return kOfxStatErrBadHandle;
    }
    // Placed after the handle check, since the clip's name is needed to choose which clip should
    // fail.
    FRINGELUX_HOST_FAIL("clipGetImage", c->name.c_str());
    // A clip without an image answers kOfxStatFailed, and the output is not written.
    if (!c->hasImage) {
        return kOfxStatFailed;
    }
    *image = Host::current()->newImage(*c)->handle();
    return kOfxStatOK;
}
// The host decides the status, as it keeps the images that newImage made.
OfxStatus clipReleaseImage(OfxPropertySetHandle image) {
    return Host::current()->releaseImage(image);
}
// Reports the bounds of the clip's frame converted to double, the same at any time. A frame from
// 0, 0 to 64, 48 gives 0.0, 0.0, 64.0, 48.0.
OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle clip, OfxTime, OfxRectD* bounds) {
    Clip* c = as<Clip>(clip);
    if (c == nullptr || bounds == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *bounds = {static_cast<double>(c->frame.bounds.x1), static_cast<double>(c->frame.bounds.y1),
               static_cast<double>(c->frame.bounds.x2), static_cast<double>(c->frame.bounds.y2)};
    return kOfxStatOK;
}
// Always answers no, so a render under this host is never told to stop early.
int abortRender(OfxImageEffectHandle) {
    return 0;
}
// The handle is the allocated block itself, with no bookkeeping around it; lock and free rely on
// that. The effect is ignored, so the block is not tied to its lifetime.
OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t bytes, OfxImageMemoryHandle* memory) {
    void* block = std::malloc(bytes);
    if (block == nullptr || memory == nullptr) {
        // Covers both failures: with a null output the block would otherwise leak, and freeing
        // null does nothing.
        std::free(block);
        return kOfxStatErrMemory;
    }
    *memory = static_cast<OfxImageMemoryHandle>(block);
    return kOfxStatOK;
}
OfxStatus imageMemoryFree(OfxImageMemoryHandle memory) {
    std::free(memory);
    return kOfxStatOK;
}
// The memory never moves, so locking just hands out the block's address and keeps no count.
// Unlocking has nothing to undo, and the address stays usable until the block is freed.
OfxStatus imageMemoryLock(OfxImageMemoryHandle memory, void** pointer) {
    if (pointer == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *pointer = memory;
    return kOfxStatOK;
}
OfxStatus imageMemoryUnlock(OfxImageMemoryHandle) {
    return kOfxStatOK;
}

// Positional like the property suite. Free and unlock have the same signature, so swapping them
// would still compile.
const OfxImageEffectSuiteV1 kImageEffectSuite = {
    getPropertySet,     getParamSet,      clipDefine,       clipGetHandle,
    clipGetPropertySet, clipGetImage,     clipReleaseImage, clipGetRegionOfDefinition,
    abortRender,        imageMemoryAlloc, imageMemoryFree,  imageMemoryLock,
    imageMemoryUnlock,
};

// --- parameter suite ---

OfxStatus paramDefine(OfxParamSetHandle paramSet, const char* type, const char* name,
                      OfxPropertySetHandle* props) {
    FRINGELUX_HOST_FAIL("paramDefine", name);
    ParamSet* set = as<ParamSet>(paramSet);
    if (set == nullptr || type == nullptr || name == nullptr) {
        return kOfxStatErrBadHandle;
    }
    // Names are unique within a set whatever the type, so lookups by name have one answer.
    if (set->find(name) != nullptr) {
        return kOfxStatErrExists;
    }
    std::vector<PropSpec> specs = paramProps(type);
    if (specs.empty()) {
        return kOfxStatErrUnsupported;
    }
    auto param = std::make_unique<Param>();
    param->type = type;
    param->name = name;
    const std::string setName = set->props->name();
    // The set's name must end in /params. That suffix is cut off so that parameters log directly
    // under the effect: blur/params has 11 characters, minus 7 leaves blur, and parameter gain
    // becomes blur/gain.
    const std::string owner = setName.substr(0, setName.size() - std::strlen("/params"));
    param->props = std::make_unique<PropertySet>(Host::current(), owner + "/" + name, specs);
    // These host-side setters are not recorded, so the log starts with what the plug-in writes
    // itself. The script name starts equal to the name and can be changed later.
    param->props->setString(kOfxPropName, name);
    param->props->setString(kOfxParamPropType, type);
    param->props->setString(kOfxParamPropScriptName, name);
    // Must come before the move below, for the same reason as in clipDefine.
    if (props != nullptr) {
        *props = param->props->handle();
    }
    set->params.push_back(std::move(param));
    return kOfxStatOK;
}
OfxStatus paramGetHandle(OfxParamSetHandle paramSet, const char* name, OfxParamHandle* param,
                         OfxPropertySetHandle* props) {
    FRINGELUX_HOST_FAIL("paramGetHandle", name);
    ParamSet* set = as<ParamSet>(paramSet);
    Param* p = set != nullptr && name != nullptr ? set->find(name) : nullptr;
    if (p == nullptr) {
        // Separates a bad parameter set from a name that is null or not defined.
        return set == nullptr ? kOfxStatErrBadHandle : kOfxStatErrUnknown;
    }
    if (param != nullptr) {
        *param = reinterpret_cast<OfxParamHandle>(p);
    }
    if (props != nullptr) {
        *props = p->props->handle();
    }
    return kOfxStatOK;
}
OfxStatus paramSetGetPropertySet(OfxParamSetHandle paramSet, OfxPropertySetHandle* props) {
    ParamSet* set = as<ParamSet>(paramSet);
    if (set == nullptr || props == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *props = set->props->handle();
    return kOfxStatOK;
}
OfxStatus paramGetPropertySet(OfxParamHandle param, OfxPropertySetHandle* props) {
    Param* p = as<Param>(param);
    if (p == nullptr || props == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *props = p->props->handle();
    return kOfxStatOK;
}
// Writes the current value through the pointer the caller passed as variadic argument: int* for
// Integer, Choice and Boolean, double* for Double. The compiler cannot check this type, so a wrong
// pointer is undefined behaviour. Other types return without reading the argument. The caller owns
// the va_list and has to end it.
OfxStatus readValue(Param* p, va_list args) {
    if (p->type == kOfxParamTypeInteger || p->type == kOfxParamTypeChoice ||
        p->type == kOfxParamTypeBoolean) {
        *va_arg(args, int*) = p->intValue;
        return kOfxStatOK;
    }
    if (p->type == kOfxParamTypeDouble) {
        *va_arg(args, double*) = p->doubleValue;
        return kOfxStatOK;
    }
    return kOfxStatErrUnsupported;
}
OfxStatus paramGetValue(OfxParamHandle param, ...) {
    Param* p = as<Param>(param);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    // Done before va_start, because the macro may return and each va_start needs its va_end in the
    // same function.
    FRINGELUX_HOST_FAIL("paramGetValue", p->name.c_str());
    va_list args;
    va_start(args, param);
    const OfxStatus status = readValue(p, args);
    va_end(args);
    return status;
}
// The time is ignored: parameters have no keys here, so the value is the same at each time.
OfxStatus paramGetValueAtTime(OfxParamHandle param, OfxTime time, ...) {
    Param* p = as<Param>(param);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    FRINGELUX_HOST_FAIL("paramGetValueAtTime", p->name.c_str());
    va_list args;
    va_start(args, time);
    const OfxStatus status = readValue(p, args);
    va_end(args);
    return status;
}
OfxStatus paramGetDerivative(OfxParamHandle, OfxTime, ...) {
    return kOfxStatErrUnsupported;
}
OfxStatus paramGetIntegral(OfxParamHandle, OfxTime, OfxTime, ...) {
    return kOfxStatErrUnsupported;
}
// Takes the value itself, not a pointer; a float passed here arrives as double by the rules for
// variadic arguments. The value goes into the Param and not into its property set, so it is
// neither logged nor held to the minimum and maximum properties.
OfxStatus paramSetValue(OfxParamHandle param, ...) {
    Param* p = as<Param>(param);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    va_list args;
    va_start(args, param);
    OfxStatus status = kOfxStatOK;
    if (p->type == kOfxParamTypeInteger || p->type == kOfxParamTypeChoice ||
        p->type == kOfxParamTypeBoolean) {
        p->intValue = va_arg(args, int);
    } else if (p->type == kOfxParamTypeDouble) {
        p->doubleValue = va_arg(args, double);
    } else {
        // The argument is left unread, as its type is unknown for such a parameter.
        status = kOfxStatErrUnsupported;
    }
    va_end(args);
    return status;
}
// Setting a value at a time would need a key, which this host does not keep.
OfxStatus paramSetValueAtTime(OfxParamHandle, OfxTime, ...) {
    return kOfxStatErrUnsupported;
}
// Reports zero keys for any handle. The key functions below agree with that: no key time or index
// can be found, and there is no key to delete.
OfxStatus paramGetNumKeys(OfxParamHandle, unsigned int* keys) {
    if (keys != nullptr) {
        *keys = 0;
    }
    return kOfxStatOK;
}
OfxStatus paramGetKeyTime(OfxParamHandle, unsigned int, OfxTime*) {
    return kOfxStatErrBadIndex;
}
OfxStatus paramGetKeyIndex(OfxParamHandle, OfxTime, int, int*) {
    return kOfxStatFailed;
}
OfxStatus paramDeleteKey(OfxParamHandle, OfxTime) {
    return kOfxStatErrBadIndex;
}
// Succeeds because the result, a parameter without keys, already holds.
OfxStatus paramDeleteAllKeys(OfxParamHandle) {
    return kOfxStatOK;
}
OfxStatus paramCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) {
    return kOfxStatErrUnsupported;
}
// Edit blocks are accepted and not tracked, so unbalanced begin and end calls go unnoticed.
OfxStatus paramEditBegin(OfxParamSetHandle, const char*) {
    return kOfxStatOK;
}
OfxStatus paramEditEnd(OfxParamSetHandle) {
    return kOfxStatOK;
}

// paramGetValue and paramSetValue have the same signature, as do the AtTime and derivative
// functions, so the compiler would not notice a swap in this list.
const OfxParameterSuiteV1 kParameterSuite = {
    paramDefine,         paramGetHandle,     paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
    paramGetValueAtTime, paramGetDerivative, paramGetIntegral,       paramSetValue,       paramSetValueAtTime,
    paramGetNumKeys,     paramGetKeyTime,    paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
    paramCopy,           paramEditBegin,     paramEditEnd,
};

// --- memory suite ---

OfxStatus memoryAlloc(void*, size_t bytes, void** data) {
    FRINGELUX_HOST_FAIL("memoryAlloc", nullptr);
    if (data == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *data = std::malloc(bytes);
    return *data == nullptr ? kOfxStatErrMemory : kOfxStatOK;
}
OfxStatus memoryFree(void* data) {
    std::free(data);
    return kOfxStatOK;
}

const OfxMemorySuiteV1 kMemorySuite = {memoryAlloc, memoryFree};

// --- multi-thread suite ---

thread_local unsigned int t_threadIndex = 0;
// Both variables exist once per thread. A thread not started by multiThread keeps index 0 and
// false.
thread_local bool t_spawned = false;

// Runs func once for each index from 0 to count - 1 and returns when all have finished. With
// nThreads 4, three threads take indices 1 to 3 and the calling thread takes 0. The number is not
// limited by what multiThreadNumCPUs reports.
OfxStatus multiThread(OfxThreadFunctionV1 func, unsigned int nThreads, void* arg) {
    FRINGELUX_HOST_FAIL("multiThread", nullptr);
    if (func == nullptr) {
        return kOfxStatErrBadHandle;
    }
    // Zero threads still means one call, made on the calling thread.
    const unsigned int count = nThreads == 0 ? 1 : nThreads;
    std::vector<std::thread> workers;
    for (unsigned int i = 1; i < count; ++i) {
        // The index is captured by value; by reference, a thread could see the loop's later value.
        // The thread-locals are set before func runs, so that multiThreadIndex answers correctly
        // inside it.
        workers.emplace_back([func, i, count, arg] {
            t_threadIndex = i;
            t_spawned = true;
            func(i, count, arg);
        });
    }
    func(0, count, arg);
    // All threads must be joined before the vector goes away, since destroying a joinable
    // std::thread ends the program. It also keeps arg in use only while the caller waits.
    for (auto& worker : workers) {
        worker.join();
    }
    return kOfxStatOK;
}
OfxStatus multiThreadNumCPUs(unsigned int* count) {
    if (count == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *count = Host::current()->threads();
    return kOfxStatOK;
}
OfxStatus multiThreadIndex(unsigned int* index) {
    if (index == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *index = t_threadIndex;
    return kOfxStatOK;
}
int multiThreadIsSpawnedThread() {
    return t_spawned ? 1 : 0;
}
// The mutex is recursive so that the creating thread can take it lockCount times without blocking
// itself. A count of 2 needs two unlocks from that same thread before another can enter; 0 leaves
// it free.
OfxStatus mutexCreate(OfxMutexHandle* mutex, int lockCount) {
    if (mutex == nullptr) {
        return kOfxStatErrBadHandle;
    }
    auto* m = new std::recursive_mutex;
    for (int i = 0; i < lockCount; ++i) {
        m->lock();
    }
    *mutex = reinterpret_cast<OfxMutexHandle>(m);
    return kOfxStatOK;
}
// Nobody may hold the mutex at this point, as destroying a locked one is undefined. A null handle
// is harmless to delete.
OfxStatus mutexDestroy(const OfxMutexHandle mutex) {
    delete reinterpret_cast<std::recursive_mutex*>(mutex);
    return kOfxStatOK;
}
// The handle must come from mutexCreate and is not checked.
OfxStatus mutexLock(const OfxMutexHandle mutex) {
    reinterpret_cast<std::recursive_mutex*>(mutex)->lock();
    return kOfxStatOK;
}
OfxStatus mutexUnLock(const OfxMutexHandle mutex) {
    reinterpret_cast<std::recursive_mutex*>(mutex)->unlock();
    return kOfxStatOK;
}
// Does not block: kOfxStatFailed means the lock was not obtained. The thread that already holds it
// may succeed again, and each success needs its own unlock.
OfxStatus mutexTryLock(const OfxMutexHandle mutex) {
    return reinterpret_cast<std::recursive_mutex*>(mutex)->try_lock() ? kOfxStatOK : kOfxStatFailed;
}

// Destroy, lock, unlock and try-lock have one signature, so their order is checked by nobody but
// the reader.
const OfxMultiThreadSuiteV1 kMultiThreadSuite = {
    multiThread, multiThreadNumCPUs, multiThreadIndex, multiThreadIsSpawnedThread, mutexCreate, mutexDestroy,
    mutexLock,   mutexUnLock,        mutexTryLock,
};

// --- message suite ---

OfxStatus vmessage(const char* type, const char* id, const char* format, va_list args) {
    char text[1024];
    // Longer text is cut to 1023 characters plus the terminator. A null format gives an empty
    // text.
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    Host::current()->recordMessage({type != nullptr ? type : "", id != nullptr ? id : "", text});
    return kOfxStatOK;
}
OfxStatus message(void*, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const OfxStatus status = vmessage(type, id, format, args);
    va_end(args);
    return status;
}
// Recorded in the same way as a plain message, with the type telling them apart only if the
// plug-in chose different ones. Clearing does not remove the record.
OfxStatus setPersistentMessage(void*, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const OfxStatus status = vmessage(type, id, format, args);
    va_end(args);
    return status;
}
OfxStatus clearPersistentMessage(void*) {
    return kOfxStatOK;
}

const OfxMessageSuiteV2 kMessageSuite = {message, setPersistentMessage, clearPersistentMessage};

}  // namespace

// Gives the plug-in the table for a suite name and version, or null if this host does not offer
// it. The tables are constants, so the pointer stays valid for the whole run and repeated fetches
// return the same one.
const void* Host::fetchSuite(const char* name, int version) {
    if (name == nullptr) {
        return nullptr;
    }
    {
        // Guards the fetch counts and the hidden list against fetches from several threads. The
        // block ends before the comparisons, which need no lock.
        const std::lock_guard lock(mutex_);
        // Counted before the hidden check, so fetches that end in null are counted too, whatever
        // version they ask for.
        ++fetches_[name];
        if (hiddenSuites_.count(name) != 0) {
            return nullptr;
        }
    }
    // Makes the comparisons below look at the text and not at the addresses of two C strings.
    const std::string suite = name;
    if (suite == kOfxPropertySuite && version == 1) {
        return &kPropertySuite;
    }
    if (suite == kOfxImageEffectSuite && version == 1) {
        return &kImageEffectSuite;
    }
    if (suite == kOfxParameterSuite && version == 1) {
        return &kParameterSuite;
    }
    if (suite == kOfxMemorySuite && version == 1) {
        return &kMemorySuite;
    }
    if (suite == kOfxMultiThreadSuite && version == 1) {
        return &kMultiThreadSuite;
    }
    if (suite == kOfxMessageSuite && (version == 1 || version == 2)) {
        return &kMessageSuite;  // version 2 extends version 1
    }
    return nullptr;
}

}  // namespace ofxhost
