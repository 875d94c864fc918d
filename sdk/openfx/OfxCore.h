#pragma once
// OpenFX C interface, core part: handles, scalar and geometry types, status codes, the plug-in
// and host structures, the entry points a plug-in binary exports and the action names.
//
// Written for this project from the published OpenFX 1.5.1 interface facts (names, values,
// layouts); binary-compatible with it on x86-64 Linux and Win64. The layouts are checked at
// compile time at the end of this file. Everything here is plain C: no C++ type crosses it.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The headers' export macro, for the binary's two entry points: a DLL export on Windows, default
// visibility elsewhere (the support library and the plug-in are built with hidden visibility).
#ifdef _WIN32
#define OfxExport extern __declspec(dllexport)
#else
#define OfxExport extern __attribute__((visibility("default")))
#endif

typedef int OfxStatus;
typedef double OfxTime;

typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
typedef struct OfxImageEffectStruct* OfxImageEffectHandle;
typedef struct OfxImageClipStruct* OfxImageClipHandle;
typedef struct OfxImageMemoryStruct* OfxImageMemoryHandle;
typedef struct OfxParamStruct* OfxParamHandle;
typedef struct OfxParamSetStruct* OfxParamSetHandle;
typedef struct OfxMutex* OfxMutexHandle;
typedef struct OfxInteract* OfxInteractHandle;

// Status codes.
#define kOfxStatOK 0
#define kOfxStatFailed 1
#define kOfxStatErrFatal 2
#define kOfxStatErrUnknown 3
#define kOfxStatErrMissingHostFeature 4
#define kOfxStatErrUnsupported 5
#define kOfxStatErrExists 6
#define kOfxStatErrFormat 7
#define kOfxStatErrMemory 8
#define kOfxStatErrBadHandle 9
#define kOfxStatErrBadIndex 10
#define kOfxStatErrValue 11
#define kOfxStatReplyYes 12
#define kOfxStatReplyNo 13
#define kOfxStatReplyDefault 14
#define kOfxStatUnlicensed 15

// Rectangles: (x1, y1) inclusive bottom-left, (x2, y2) exclusive top-right.
typedef struct OfxRectI {
    int x1, y1, x2, y2;
} OfxRectI;
typedef struct OfxRectD {
    double x1, y1, x2, y2;
} OfxRectD;
typedef struct OfxPointI {
    int x, y;
} OfxPointI;
typedef struct OfxPointD {
    double x, y;
} OfxPointD;
typedef struct OfxRangeI {
    int min, max;
} OfxRangeI;
typedef struct OfxRangeD {
    double min, max;
} OfxRangeD;
typedef struct OfxRGBAColourB {
    unsigned char r, g, b, a;
} OfxRGBAColourB;
typedef struct OfxRGBAColourS {
    unsigned short r, g, b, a;
} OfxRGBAColourS;
typedef struct OfxRGBAColourF {
    float r, g, b, a;
} OfxRGBAColourF;
typedef struct OfxRGBColourB {
    unsigned char r, g, b;
} OfxRGBColourB;
typedef struct OfxRGBColourF {
    float r, g, b;
} OfxRGBColourF;

// The host: its own property set and the suite lookup (give it `host` back).
typedef struct OfxHost {
    OfxPropertySetHandle host;
    const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

// The one entry of a plug-in: action name, the handle it applies to, in and out arguments.
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

typedef struct OfxPlugin {
    const char* pluginApi;
    int apiVersion;
    const char* pluginIdentifier;
    unsigned int pluginVersionMajor;
    unsigned int pluginVersionMinor;
    void (*setHost)(OfxHost* host);
    OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

// Exported by every plug-in binary.
typedef int(OfxGetNumberOfPluginsFunction)(void);
typedef OfxPlugin*(OfxGetPluginFunction)(int nth);
typedef OfxStatus(OfxSetHostFunction)(const OfxHost* host);

// The image-effect plug-in API and its version.
#define kOfxImageEffectPluginApi "OfxImageEffectPluginAPI"
#define kOfxImageEffectPluginApiVersion 1

// Actions.
#define kOfxActionLoad "OfxActionLoad"
#define kOfxActionUnload "OfxActionUnload"
#define kOfxActionDescribe "OfxActionDescribe"
#define kOfxActionCreateInstance "OfxActionCreateInstance"
#define kOfxActionDestroyInstance "OfxActionDestroyInstance"
#define kOfxActionPurgeCaches "OfxActionPurgeCaches"
#define kOfxActionSyncPrivateData "OfxActionSyncPrivateData"
#define kOfxActionBeginInstanceChanged "OfxActionBeginInstanceChanged"
#define kOfxActionInstanceChanged "OfxActionInstanceChanged"
#define kOfxActionEndInstanceChanged "OfxActionEndInstanceChanged"
#define kOfxActionBeginInstanceEdit "OfxActionBeginInstanceEdit"
#define kOfxActionEndInstanceEdit "OfxActionEndInstanceEdit"
#define kOfxImageEffectActionDescribeInContext "OfxImageEffectActionDescribeInContext"
#define kOfxImageEffectActionRender "OfxImageEffectActionRender"
#define kOfxImageEffectActionBeginSequenceRender "OfxImageEffectActionBeginSequenceRender"
#define kOfxImageEffectActionEndSequenceRender "OfxImageEffectActionEndSequenceRender"
#define kOfxImageEffectActionGetRegionOfDefinition "OfxImageEffectActionGetRegionOfDefinition"
#define kOfxImageEffectActionGetRegionsOfInterest "OfxImageEffectActionGetRegionsOfInterest"
#define kOfxImageEffectActionGetFramesNeeded "OfxImageEffectActionGetFramesNeeded"
#define kOfxImageEffectActionIsIdentity "OfxImageEffectActionIsIdentity"
#define kOfxImageEffectActionGetClipPreferences "OfxImageEffectActionGetClipPreferences"
#define kOfxImageEffectActionGetTimeDomain "OfxImageEffectActionGetTimeDomain"
#define kOfxActionOpenGLContextDetached "kOfxActionOpenGLContextDetached"

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
// Layout checks (x86-64 Linux and Win64 agree on every one of them).
static_assert(sizeof(OfxStatus) == 4 && sizeof(OfxTime) == 8);
static_assert(sizeof(OfxPropertySetHandle) == 8 && sizeof(OfxImageEffectHandle) == 8);
static_assert(sizeof(OfxImageClipHandle) == 8 && sizeof(OfxImageMemoryHandle) == 8);
static_assert(sizeof(OfxParamHandle) == 8 && sizeof(OfxParamSetHandle) == 8);
static_assert(sizeof(OfxMutexHandle) == 8 && sizeof(OfxInteractHandle) == 8);

static_assert(sizeof(OfxPlugin) == 48 && alignof(OfxPlugin) == 8);
static_assert(offsetof(OfxPlugin, pluginApi) == 0);
static_assert(offsetof(OfxPlugin, apiVersion) == 8);
static_assert(offsetof(OfxPlugin, pluginIdentifier) == 16);
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 24);
static_assert(offsetof(OfxPlugin, pluginVersionMinor) == 28);
static_assert(offsetof(OfxPlugin, setHost) == 32);
static_assert(offsetof(OfxPlugin, mainEntry) == 40);

static_assert(sizeof(OfxHost) == 16 && alignof(OfxHost) == 8);
static_assert(offsetof(OfxHost, host) == 0 && offsetof(OfxHost, fetchSuite) == 8);

static_assert(sizeof(OfxRectI) == 16 && alignof(OfxRectI) == 4);
static_assert(offsetof(OfxRectI, x1) == 0 && offsetof(OfxRectI, y1) == 4);
static_assert(offsetof(OfxRectI, x2) == 8 && offsetof(OfxRectI, y2) == 12);
static_assert(sizeof(OfxRectD) == 32 && alignof(OfxRectD) == 8);
static_assert(offsetof(OfxRectD, x1) == 0 && offsetof(OfxRectD, y1) == 8);
static_assert(offsetof(OfxRectD, x2) == 16 && offsetof(OfxRectD, y2) == 24);
static_assert(sizeof(OfxPointI) == 8 && alignof(OfxPointI) == 4 && offsetof(OfxPointI, y) == 4);
static_assert(sizeof(OfxPointD) == 16 && alignof(OfxPointD) == 8 && offsetof(OfxPointD, y) == 8);
static_assert(sizeof(OfxRangeI) == 8 && alignof(OfxRangeI) == 4 && offsetof(OfxRangeI, max) == 4);
static_assert(sizeof(OfxRangeD) == 16 && alignof(OfxRangeD) == 8 && offsetof(OfxRangeD, max) == 8);
static_assert(sizeof(OfxRGBAColourB) == 4 && alignof(OfxRGBAColourB) == 1 &&
              offsetof(OfxRGBAColourB, a) == 3);
static_assert(sizeof(OfxRGBAColourS) == 8 && alignof(OfxRGBAColourS) == 2 &&
              offsetof(OfxRGBAColourS, a) == 6);
static_assert(sizeof(OfxRGBAColourF) == 16 && alignof(OfxRGBAColourF) == 4 &&
              offsetof(OfxRGBAColourF, a) == 12);
static_assert(sizeof(OfxRGBColourB) == 3 && alignof(OfxRGBColourB) == 1 && offsetof(OfxRGBColourB, b) == 2);
static_assert(sizeof(OfxRGBColourF) == 12 && alignof(OfxRGBColourF) == 4 && offsetof(OfxRGBColourF, b) == 8);
#endif
