#pragma once
// The OpenFX support library, core: enumerations of contexts, bit depths and components with
// their OpenFX strings, the status exception, the property-set wrapper, the host description and
// the suites fetched at load.
//
// A small stand-in for the platform library an OpenFX plug-in is built on. Errors of the host are
// thrown as `OFX::Exception::Suite` carrying the OpenFX status; the main entry turns every
// exception into the action's status, so none reaches the host. The suites and the host
// description are set during the load action and stay valid until unload; nothing else here
// keeps state.
#include <exception>
#include <string>

#include "OpenFX.h"

namespace OFX {

enum ContextEnum : int {
    eContextNone = 0,
    eContextGenerator,
    eContextFilter,
    eContextTransition,
    eContextPaint,
    eContextGeneral,
    eContextRetimer,
};

// Numbered as plug-ins see them: 0 none, 1 8-bit, 2 16-bit, 3 half, 4 float, 5 custom.
enum BitDepthEnum : int {
    eBitDepthNone = 0,
    eBitDepthUByte = 1,
    eBitDepthUShort = 2,
    eBitDepthHalf = 3,
    eBitDepthFloat = 4,
    eBitDepthCustom = 5,
};

enum PixelComponentEnum : int {
    ePixelComponentNone = 0,
    ePixelComponentRGBA,
    ePixelComponentRGB,
    ePixelComponentAlpha,
    ePixelComponentCustom,
};

enum DoubleTypeEnum : int {
    eDoubleTypePlain = 0,
    eDoubleTypeScale,
    eDoubleTypeAngle,
    eDoubleTypeTime,
    eDoubleTypeAbsoluteTime,
};

enum InstanceChangeReason : int {
    eChangeUserEdit = 0,
    eChangePluginEdit,
    eChangeTime,
};

const char* mapContextEnumToStr(ContextEnum context);
ContextEnum mapStrToContextEnum(const std::string& text);  // eContextNone for an unknown text
const char* mapBitDepthEnumToStr(BitDepthEnum depth);      // nullptr for none of the four depths
// A bit-depth string of the host: the four depths and "OfxBitDepthNone" map to their numbers,
// another "OfxBitDepth..." text to eBitDepthCustom, and anything else to -1 (no known depth).
BitDepthEnum mapStrToBitDepthEnum(const std::string& text);
const char* mapPixelComponentEnumToStr(PixelComponentEnum components);
// Unknown component strings map to ePixelComponentCustom, an empty one to none.
PixelComponentEnum mapStrToPixelComponentEnum(const std::string& text);
const char* mapDoubleTypeEnumToStr(DoubleTypeEnum type);
InstanceChangeReason mapStrToInstanceChangeReason(const std::string& text);

namespace Exception {

// A failed host call or a refusal of the plug-in, with the OpenFX status the action returns.
class Suite : public std::exception {
public:
    explicit Suite(OfxStatus status, std::string message = {});
    OfxStatus status() const noexcept { return status_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    OfxStatus status_;
    std::string message_;
};

}  // namespace Exception

// Throws Exception::Suite unless `status` is kOfxStatOK.
void throwSuiteStatusException(OfxStatus status, const char* what = "");

// A property set of the host, read and written through the property suite. Setters throw on any
// failure; getters throw too unless `throwOnFailure` is false, then they return an empty value.
class PropertySet {
public:
    explicit PropertySet(OfxPropertySetHandle handle = nullptr) : handle_(handle) {}

    OfxPropertySetHandle handle() const { return handle_; }

    void propSetString(const char* property, const std::string& value, int index = 0) const;
    void propSetInt(const char* property, int value, int index = 0) const;
    void propSetDouble(const char* property, double value, int index = 0) const;
    void propSetPointer(const char* property, void* value, int index = 0) const;
    // The same, but a property the host does not know (kOfxStatErrUnknown) is skipped: for
    // properties the standard lets a host leave out.
    void propSetStringOptional(const char* property, const std::string& value, int index = 0) const;

    std::string propGetString(const char* property, int index = 0, bool throwOnFailure = true) const;
    int propGetInt(const char* property, int index = 0, bool throwOnFailure = true) const;
    double propGetDouble(const char* property, int index = 0, bool throwOnFailure = true) const;
    void* propGetPointer(const char* property, int index = 0, bool throwOnFailure = true) const;
    int propGetDimension(const char* property, bool throwOnFailure = true) const;

private:
    OfxPropertySetHandle handle_;
};

// What the host says about itself (read from OfxHost::host during load).
struct ImageEffectHostDescription {
    std::string hostName;      // OfxPropName
    std::string hostLabel;     // OfxPropLabel
    std::string versionLabel;  // OfxPropVersionLabel
    int versionMajor = 0;
    int versionMinor = 0;
    int versionMicro = 0;
    bool supportsMultipleClipDepths = false;
};

// Valid from load until unload; nullptr outside.
const ImageEffectHostDescription* getImageEffectHostDescription();

namespace Log {
// Names the support library's own log file. This library writes nothing to it.
void setFileName(const std::string& path);
const std::string& getFileName();
}  // namespace Log

namespace Private {

struct Suites {
    const OfxPropertySuiteV1* property = nullptr;
    const OfxImageEffectSuiteV1* imageEffect = nullptr;
    const OfxParameterSuiteV1* parameter = nullptr;
    const OfxMemorySuiteV1* memory = nullptr;            // optional
    const OfxMultiThreadSuiteV1* multiThread = nullptr;  // optional: work then runs on the caller
    const OfxMessageSuiteV1* message = nullptr;          // optional
};

// The host handed over by setHost (kept; nothing is fetched there).
void setHost(OfxHost* host);
OfxHost* host();
// Fetches the suites and reads the host description; kOfxStatErrMissingHostFeature when the
// host has no host structure or lacks the property, image-effect or parameter suite.
OfxStatus loadHost();
void unloadHost();
const Suites& suites();

}  // namespace Private
}  // namespace OFX
