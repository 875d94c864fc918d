/*
 * Translates between the library's enums and the OpenFX strings, wraps the host's property suite
 * in calls that turn statuses into exceptions, and keeps the suites and host description. The
 * state lives in file-level globals: `setHost` stores the host pointer, `loadHost` fills the rest
 * from it and `unloadHost` clears that again. Property access goes through `propertySuite()`,
 * which reads the shared suites, so a `PropertySet` can do its work only between a successful load
 * and the unload.
 */
#include "ofxsCore.h"

#include <cstring>
#include <utility>

namespace OFX {
namespace {

// Holds the enum value as a plain int, so one pair of lookup templates serves tables of different
// enums.
struct Named {
    int value;
    const char* text;
};

// `eContextNone` has no row: turning it into text gives nullptr, and an unknown text falls back to
// it.
constexpr Named kContexts[] = {
    {eContextGenerator, kOfxImageEffectContextGenerator},   {eContextFilter, kOfxImageEffectContextFilter},
    {eContextTransition, kOfxImageEffectContextTransition}, {eContextPaint, kOfxImageEffectContextPaint},
    {eContextGeneral, kOfxImageEffectContextGeneral},       {eContextRetimer, kOfxImageEffectContextRetimer},
};
// The none row serves only the direction from text to enum; `mapBitDepthEnumToStr` filters it out
// in the other. Custom has no row.
constexpr Named kDepths[] = {
    {eBitDepthNone, kOfxBitDepthNone},    {eBitDepthUByte, kOfxBitDepthByte},
    {eBitDepthUShort, kOfxBitDepthShort}, {eBitDepthHalf, kOfxBitDepthHalf},
    {eBitDepthFloat, kOfxBitDepthFloat},
};
// Custom has no row, as it stands for many possible strings, so asking for its text gives nullptr.
constexpr Named kComponents[] = {
    {ePixelComponentNone, kOfxImageComponentNone},
    {ePixelComponentRGBA, kOfxImageComponentRGBA},
    {ePixelComponentRGB, kOfxImageComponentRGB},
    {ePixelComponentAlpha, kOfxImageComponentAlpha},
};
constexpr Named kDoubleTypes[] = {
    {eDoubleTypePlain, kOfxParamDoubleTypePlain},
    {eDoubleTypeScale, kOfxParamDoubleTypeScale},
    {eDoubleTypeAngle, kOfxParamDoubleTypeAngle},
    {eDoubleTypeTime, kOfxParamDoubleTypeTime},
    {eDoubleTypeAbsoluteTime, kOfxParamDoubleTypeAbsoluteTime},
};

// Linear search by value; the table size is deduced from the array. A nullptr result means the
// enum has no OpenFX string, and callers must test for it before building a std::string.
template <std::size_t N>
const char* textOf(const Named (&table)[N], int value) {
    for (const Named& entry : table) {
        if (entry.value == value) {
            return entry.text;
        }
    }
    return nullptr;
}

// Compares contents, not pointers, since the text comes from the host. The result points into a
// constant table and so never dangles.
template <std::size_t N>
const Named* entryOf(const Named (&table)[N], const std::string& text) {
    for (const Named& entry : table) {
        if (text == entry.text) {
            return &entry;
        }
    }
    return nullptr;
}

// Set by `setHost` and left alone by `unloadHost`.
OfxHost* g_host = nullptr;
Private::Suites g_suites;
ImageEffectHostDescription g_hostDescription;
// Decides whether the description may be handed out; set as the last step of a load and cleared as
// the first of an unload.
bool g_loaded = false;
std::string g_logFileName;

}  // namespace

const char* mapContextEnumToStr(ContextEnum context) {
    return textOf(kContexts, context);
}
ContextEnum mapStrToContextEnum(const std::string& text) {
    const Named* entry = entryOf(kContexts, text);
    return entry != nullptr ? static_cast<ContextEnum>(entry->value) : eContextNone;
}
// None is refused here although the table knows it, so a descriptor can't announce it as a
// supported depth.
const char* mapBitDepthEnumToStr(BitDepthEnum depth) {
    return depth == eBitDepthNone ? nullptr : textOf(kDepths, depth);
}
BitDepthEnum mapStrToBitDepthEnum(const std::string& text) {
    if (const Named* entry = entryOf(kDepths, text)) {
        return static_cast<BitDepthEnum>(entry->value);
    }
    // Searching backwards from position 0 tests the prefix only. "OfxBitDepthFoo" gives 5
    // (custom), while "Foo" gives -1, which stays distinct from 0, the value for none.
    return text.rfind("OfxBitDepth", 0) == 0 ? eBitDepthCustom : static_cast<BitDepthEnum>(-1);
}
const char* mapPixelComponentEnumToStr(PixelComponentEnum components) {
    return textOf(kComponents, components);
}
PixelComponentEnum mapStrToPixelComponentEnum(const std::string& text) {
    // Tested before the lookup, because a miss there means custom rather than none.
    if (text.empty()) {
        return ePixelComponentNone;
    }
    const Named* entry = entryOf(kComponents, text);
    return entry != nullptr ? static_cast<PixelComponentEnum>(entry->value) : ePixelComponentCustom;
}
const char* mapDoubleTypeEnumToStr(DoubleTypeEnum type) {
    return textOf(kDoubleTypes, type);
}
// Any text other than the two tested counts as a user edit, including an empty or unknown one.
InstanceChangeReason mapStrToInstanceChangeReason(const std::string& text) {
    if (text == kOfxChangePluginEdited) {
        return eChangePluginEdit;
    }
    if (text == kOfxChangeTime) {
        return eChangeTime;
    }
    return eChangeUserEdit;
}

namespace Exception {
Suite::Suite(OfxStatus status, std::string message) : status_(status), message_(std::move(message)) {
    // Checks the member, since the parameter has already been moved from. A status of 4 without a
    // message reads "OpenFX status 4".
    if (message_.empty()) {
        message_ = "OpenFX status " + std::to_string(status);
    }
}
}  // namespace Exception

// `what` must not be null, as its first character is read to decide on the separator. "clipDefine"
// with status 4 gives "clipDefine: OpenFX status 4"; an empty text gives only the part after the
// colon.
void throwSuiteStatusException(OfxStatus status, const char* what) {
    if (status != kOfxStatOK) {
        throw Exception::Suite(status, std::string(what) + (what[0] != '\0' ? ": " : "") + "OpenFX status " +
                                           std::to_string(status));
    }
}

namespace {

// Throws when no suite is loaded, so even a getter called with `throwOnFailure` false can throw
// outside the loaded period.
const OfxPropertySuiteV1& propertySuite() {
    if (g_suites.property == nullptr) {
        throw Exception::Suite(kOfxStatErrMissingHostFeature, "no property suite");
    }
    return *g_suites.property;
}

// A read's value, or (when the read failed) a throw or an empty value.
template <class T>
T valueOr(OfxStatus status, T value, bool throwOnFailure, const char* property) {
    if (status != kOfxStatOK) {
        if (throwOnFailure) {
            throwSuiteStatusException(status, property);
        }
        // Drops whatever the host may have written to the output on failure: the caller gets 0,
        // nullptr or an empty string.
        return T{};
    }
    return value;
}

}  // namespace

void PropertySet::propSetString(const char* property, const std::string& value, int index) const {
    throwSuiteStatusException(propertySuite().propSetString(handle_, property, index, value.c_str()),
                              property);
}
void PropertySet::propSetStringOptional(const char* property, const std::string& value, int index) const {
    const OfxStatus status = propertySuite().propSetString(handle_, property, index, value.c_str());
    // Only the unknown-property status is swallowed; a bad handle, index or value still throws.
    if (status != kOfxStatErrUnknown) {
        throwSuiteStatusException(status, property);
    }
}
void PropertySet::propSetInt(const char* property, int value, int index) const {
    throwSuiteStatusException(propertySuite().propSetInt(handle_, property, index, value), property);
}
void PropertySet::propSetDouble(const char* property, double value, int index) const {
    throwSuiteStatusException(propertySuite().propSetDouble(handle_, property, index, value), property);
}
void PropertySet::propSetPointer(const char* property, void* value, int index) const {
    throwSuiteStatusException(propertySuite().propSetPointer(handle_, property, index, value), property);
}

// Copies the host's characters, so the result doesn't depend on how long the host keeps its
// buffer.
std::string PropertySet::propGetString(const char* property, int index, bool throwOnFailure) const {
    char* value = nullptr;
    OfxStatus status = propertySuite().propGetString(handle_, property, index, &value);
    // A success without a string is treated as a value error and then follows the usual failure
    // path.
    if (status == kOfxStatOK && value == nullptr) {
        status = kOfxStatErrValue;
    }
    // The condition is needed because arguments are evaluated before `valueOr` looks at the
    // status, and a std::string must not be built from nullptr.
    return valueOr(status, status == kOfxStatOK ? std::string(value) : std::string(), throwOnFailure,
                   property);
}
int PropertySet::propGetInt(const char* property, int index, bool throwOnFailure) const {
    int value = 0;
    const OfxStatus status = propertySuite().propGetInt(handle_, property, index, &value);
    return valueOr(status, value, throwOnFailure, property);
}
double PropertySet::propGetDouble(const char* property, int index, bool throwOnFailure) const {
    double value = 0.0;
    const OfxStatus status = propertySuite().propGetDouble(handle_, property, index, &value);
    return valueOr(status, value, throwOnFailure, property);
}
void* PropertySet::propGetPointer(const char* property, int index, bool throwOnFailure) const {
    void* value = nullptr;
    const OfxStatus status = propertySuite().propGetPointer(handle_, property, index, &value);
    return valueOr(status, value, throwOnFailure, property);
}
// With `throwOnFailure` false a missing property counts as 0 elements, so a loop over it simply
// doesn't run.
int PropertySet::propGetDimension(const char* property, bool throwOnFailure) const {
    int count = 0;
    const OfxStatus status = propertySuite().propGetDimension(handle_, property, &count);
    return valueOr(status, count, throwOnFailure, property);
}

// Hands out the address of the one global, not a copy. A pointer kept past the unload sees blank
// fields, so ask again after each load.
const ImageEffectHostDescription* getImageEffectHostDescription() {
    return g_loaded ? &g_hostDescription : nullptr;
}

namespace Log {
void setFileName(const std::string& path) {
    g_logFileName = path;
}
const std::string& getFileName() {
    return g_logFileName;
}
}  // namespace Log

namespace Private {

void setHost(OfxHost* host) {
    g_host = host;
}
OfxHost* host() {
    return g_host;
}
// Refers to the live global; its members are null before a load and after an unload.
const Suites& suites() {
    return g_suites;
}

// Needs `setHost` first. The suites are collected in a local and stored only once the required
// ones are present, so a refused load leaves the earlier state untouched.
OfxStatus loadHost() {
    if (g_host == nullptr || g_host->fetchSuite == nullptr) {
        return kOfxStatErrMissingHostFeature;
    }
    auto fetch = [](const char* name, int version) {
        return g_host->fetchSuite(g_host->host, name, version);
    };
    Suites fetched;
    fetched.property = static_cast<const OfxPropertySuiteV1*>(fetch(kOfxPropertySuite, 1));
    fetched.imageEffect = static_cast<const OfxImageEffectSuiteV1*>(fetch(kOfxImageEffectSuite, 1));
    fetched.parameter = static_cast<const OfxParameterSuiteV1*>(fetch(kOfxParameterSuite, 1));
    fetched.memory = static_cast<const OfxMemorySuiteV1*>(fetch(kOfxMemorySuite, 1));
    fetched.multiThread = static_cast<const OfxMultiThreadSuiteV1*>(fetch(kOfxMultiThreadSuite, 1));
    fetched.message = static_cast<const OfxMessageSuiteV1*>(fetch(kOfxMessageSuite, 1));
    // Memory, multi-thread and message are not tested here, so their users must check for null.
    if (fetched.property == nullptr || fetched.imageEffect == nullptr || fetched.parameter == nullptr) {
        return kOfxStatErrMissingHostFeature;
    }
    // Has to come before the property reads below, because `PropertySet` finds its suite through
    // this global.
    g_suites = fetched;

    const PropertySet hostProps(g_host->host);
    ImageEffectHostDescription description;
    // These reads don't throw on a missing property; the field just stays empty or zero.
    description.hostName = hostProps.propGetString(kOfxPropName, 0, false);
    description.hostLabel = hostProps.propGetString(kOfxPropLabel, 0, false);
    description.versionLabel = hostProps.propGetString(kOfxPropVersionLabel, 0, false);
    const int versions = hostProps.propGetDimension(kOfxPropVersion, false);
    int* parts[] = {&description.versionMajor, &description.versionMinor, &description.versionMicro};
    // Takes at most three parts and keeps 0 for absent ones: a version of {18, 5} gives major 18,
    // minor 5, micro 0, and a fourth part is ignored.
    for (int i = 0; i < versions && i < 3; ++i) {
        *parts[i] = hostProps.propGetInt(kOfxPropVersion, i, false);
    }
    description.supportsMultipleClipDepths =
        hostProps.propGetInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0, false) != 0;
    g_hostDescription = std::move(description);
    g_loaded = true;
    return kOfxStatOK;
}

// Keeps the host pointer, so a later `loadHost` works without another `setHost`.
void unloadHost() {
    g_loaded = false;
    g_suites = Suites{};
    g_hostDescription = ImageEffectHostDescription{};
}

}  // namespace Private
}  // namespace OFX
