/*
 * Declares the function tables through which a plug-in calls the host. An effect handle leads to
 * its property set, parameter set and clips; these give further handles, and the details behind
 * them are read and written by name through the property suite. Results come back through out
 * pointers, while the return value is normally an `OfxStatus`. What is acquired has to be given
 * back through the same suite: images, image memory, plain memory and mutexes. When compiled as
 * C++, the assertions at the end pin every table's size.
 */
#pragma once
// OpenFX C interface, suites: the property, image-effect, parameter, memory, multi-thread and
// message suites, each a struct of function pointers fetched with OfxHost::fetchSuite by name
// and version. Member order is the binary interface: never reorder, never insert. Variadic
// members follow the C default promotions (double for double parameters, int for integer,
// boolean and choice values; getters take pointers). Offsets are checked at the end.
#include "OfxCore.h"
#include "OfxNames.h"

#ifdef __cplusplus
extern "C" {
#endif

// Values are addressed by property set, name and zero-based index, and the function's type must
// match the property's type. A rectangle stored as four ints can be read with `propGetInt` at
// indices 0 to 3 or with one `propGetIntN` call and a count of 4.
typedef struct OfxPropertySuiteV1 {
    OfxStatus (*propSetPointer)(OfxPropertySetHandle properties, const char* property, int index,
                                void* value);
    OfxStatus (*propSetString)(OfxPropertySetHandle properties, const char* property, int index,
                               const char* value);
    OfxStatus (*propSetDouble)(OfxPropertySetHandle properties, const char* property, int index,
                               double value);
    OfxStatus (*propSetInt)(OfxPropertySetHandle properties, const char* property, int index, int value);
    // The N setters take `count` values from an array, which must hold at least that many. The
    // `const` protects the array of pointers, not what they point to.
    OfxStatus (*propSetPointerN)(OfxPropertySetHandle properties, const char* property, int count,
                                 void* const* value);
    OfxStatus (*propSetStringN)(OfxPropertySetHandle properties, const char* property, int count,
                                const char* const* value);
    OfxStatus (*propSetDoubleN)(OfxPropertySetHandle properties, const char* property, int count,
                                const double* value);
    OfxStatus (*propSetIntN)(OfxPropertySetHandle properties, const char* property, int count,
                             const int* value);
    OfxStatus (*propGetPointer)(OfxPropertySetHandle properties, const char* property, int index,
                                void** value);
    // The returned string belongs to the host: do not free or modify it, and copy it if it must
    // outlive the property's current value.
    OfxStatus (*propGetString)(OfxPropertySetHandle properties, const char* property, int index,
                               char** value);
    OfxStatus (*propGetDouble)(OfxPropertySetHandle properties, const char* property, int index,
                               double* value);
    OfxStatus (*propGetInt)(OfxPropertySetHandle properties, const char* property, int index, int* value);
    // The N getters write into an array supplied by the caller, which needs room for `count`
    // elements.
    OfxStatus (*propGetPointerN)(OfxPropertySetHandle properties, const char* property, int count,
                                 void** value);
    OfxStatus (*propGetStringN)(OfxPropertySetHandle properties, const char* property, int count,
                                char** value);
    OfxStatus (*propGetDoubleN)(OfxPropertySetHandle properties, const char* property, int count,
                                double* value);
    OfxStatus (*propGetIntN)(OfxPropertySetHandle properties, const char* property, int count, int* value);
    // Puts the property back to its default value.
    OfxStatus (*propReset)(OfxPropertySetHandle properties, const char* property);
    // Reports how many values the property holds, which is the way to size the array for an N
    // getter when the dimension is not fixed.
    OfxStatus (*propGetDimension)(OfxPropertySetHandle properties, const char* property, int* count);
} OfxPropertySuiteV1;

typedef struct OfxImageEffectSuiteV1 {
    OfxStatus (*getPropertySet)(OfxImageEffectHandle imageEffect, OfxPropertySetHandle* propHandle);
    OfxStatus (*getParamSet)(OfxImageEffectHandle imageEffect, OfxParamSetHandle* paramSet);
    // Used while describing the effect; the returned property set configures the clip. The name
    // chosen here is the one `clipGetHandle` looks up later on an instance.
    OfxStatus (*clipDefine)(OfxImageEffectHandle imageEffect, const char* name,
                            OfxPropertySetHandle* propertySet);
    OfxStatus (*clipGetHandle)(OfxImageEffectHandle imageEffect, const char* name, OfxImageClipHandle* clip,
                               OfxPropertySetHandle* propertySet);
    OfxStatus (*clipGetPropertySet)(OfxImageClipHandle clip, OfxPropertySetHandle* propHandle);
    // The image comes back as a property set, so its pixel pointer, bounds and row stride are read
    // through the property suite. `region` may be NULL to let the host choose the area. Every
    // image obtained needs one `clipReleaseImage`, after which its pixel pointer must not be used.
    OfxStatus (*clipGetImage)(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region,
                              OfxPropertySetHandle* imageHandle);
    OfxStatus (*clipReleaseImage)(OfxPropertySetHandle imageHandle);
    OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle clip, OfxTime time, OfxRectD* bounds);
    // Returns a truth value, not a status: non-zero means stop rendering. Comparing it with
    // `kOfxStatOK`, which is 0, would reverse the meaning.
    int (*abort)(OfxImageEffectHandle imageEffect);
    // Yields a handle, not an address. The order of use is allocate, lock to get the pointer,
    // unlock, then free.
    OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle instanceHandle, size_t nBytes,
                                  OfxImageMemoryHandle* memoryHandle);
    OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle memoryHandle);
    // The pointer is good only while the lock is held, so fetch it again after each new lock.
    OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle memoryHandle, void** returnedPtr);
    OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle memoryHandle);
} OfxImageEffectSuiteV1;

typedef struct OfxParameterSuiteV1 {
    // Used while describing the effect; `paramType` fixes which values the variadic calls below
    // expect, and `name` is the key for `paramGetHandle`.
    OfxStatus (*paramDefine)(OfxParamSetHandle paramSet, const char* paramType, const char* name,
                             OfxPropertySetHandle* propertySet);
    OfxStatus (*paramGetHandle)(OfxParamSetHandle paramSet, const char* name, OfxParamHandle* param,
                                OfxPropertySetHandle* propertySet);
    OfxStatus (*paramSetGetPropertySet)(OfxParamSetHandle paramSet, OfxPropertySetHandle* propHandle);
    OfxStatus (*paramGetPropertySet)(OfxParamHandle param, OfxPropertySetHandle* propHandle);
    // The compiler cannot check the variadic arguments, so their number and types must follow the
    // parameter type. An RGBA colour needs four `double*`; passing `float*` would make the host
    // write eight bytes into four-byte variables.
    OfxStatus (*paramGetValue)(OfxParamHandle paramHandle, ...);
    OfxStatus (*paramGetValueAtTime)(OfxParamHandle paramHandle, OfxTime time, ...);
    OfxStatus (*paramGetDerivative)(OfxParamHandle paramHandle, OfxTime time, ...);
    // Both times must be real `double` values. They are named arguments and convert normally,
    // unlike the result pointers after them.
    OfxStatus (*paramGetIntegral)(OfxParamHandle paramHandle, OfxTime time1, OfxTime time2, ...);
    // Setters take the values themselves, not pointers: a two-dimensional double parameter takes
    // two doubles. An integer literal such as 1 in place of 1.0 is passed as an `int` and misread.
    OfxStatus (*paramSetValue)(OfxParamHandle paramHandle, ...);
    OfxStatus (*paramSetValueAtTime)(OfxParamHandle paramHandle, OfxTime time, ...);
    OfxStatus (*paramGetNumKeys)(OfxParamHandle paramHandle, unsigned int* numberOfKeys);
    // Keys are numbered from 0, so valid values of `nthKey` run to one less than the count from
    // `paramGetNumKeys`.
    OfxStatus (*paramGetKeyTime)(OfxParamHandle paramHandle, unsigned int nthKey, OfxTime* time);
    // The sign of `direction` selects the search: negative finds a key before `time`, zero one at
    // `time`, and positive one after it.
    OfxStatus (*paramGetKeyIndex)(OfxParamHandle paramHandle, OfxTime time, int direction, int* index);
    OfxStatus (*paramDeleteKey)(OfxParamHandle paramHandle, OfxTime time);
    OfxStatus (*paramDeleteAllKeys)(OfxParamHandle paramHandle);
    // The destination comes first. `dstOffset` shifts the copied keys: with a range of 10 to 20
    // and an offset of 5, they land between 15 and 25. A NULL range copies all keys.
    OfxStatus (*paramCopy)(OfxParamHandle paramTo, OfxParamHandle paramFrom, OfxTime dstOffset,
                           const OfxRangeD* frameRange);
    // Groups the parameter changes up to `paramEditEnd` into one undo step labelled `name`, so
    // each begin needs its end on every path.
    OfxStatus (*paramEditBegin)(OfxParamSetHandle paramSet, const char* name);
    OfxStatus (*paramEditEnd)(OfxParamSetHandle paramSet);
} OfxParameterSuiteV1;

typedef struct OfxMemorySuiteV1 {
    // `handle` ties the memory to an effect instance and may be NULL. Release the block with
    // `memoryFree`, not with the C or C++ runtime's own functions.
    OfxStatus (*memoryAlloc)(void* handle, size_t nBytes, void** allocatedData);
    OfxStatus (*memoryFree)(void* allocatedData);
} OfxMemorySuiteV1;

// A function type, not a pointer type. `threadIndex` runs from 0 to `threadMax` - 1, which is
// enough to divide work: with 100 rows and a `threadMax` of 4, index 2 takes rows 50 to 74.
typedef void(OfxThreadFunctionV1)(unsigned int threadIndex, unsigned int threadMax, void* customArg);

typedef struct OfxMultiThreadSuiteV1 {
    // Returns after all the calls to `func` have finished, so `customArg` may point to a local
    // variable. All threads receive the same pointer, so writes through it need separate targets
    // or a mutex. Divide work by the `threadMax` passed to `func`, since the host may use fewer
    // threads than `nThreads`.
    OfxStatus (*multiThread)(OfxThreadFunctionV1 func, unsigned int nThreads, void* customArg);
    OfxStatus (*multiThreadNumCPUs)(unsigned int* nCPUs);
    OfxStatus (*multiThreadIndex)(unsigned int* threadIndex);
    // Returns a truth value, not a status. It lets code avoid calling `multiThread` again from
    // inside a spawned thread, which is not allowed.
    int (*multiThreadIsSpawnedThread)(void);
    // `lockCount` is the initial number of locks held; 0 creates the mutex unlocked.
    OfxStatus (*mutexCreate)(OfxMutexHandle* mutex, int lockCount);
    // Here `const` applies to the handle argument itself, not to the mutex it refers to.
    OfxStatus (*mutexDestroy)(const OfxMutexHandle mutex);
    OfxStatus (*mutexLock)(const OfxMutexHandle mutex);
    OfxStatus (*mutexUnLock)(const OfxMutexHandle mutex);
    // Does not wait, so the status must be tested: only `kOfxStatOK` means the lock is held and
    // must be released.
    OfxStatus (*mutexTryLock)(const OfxMutexHandle mutex);
} OfxMultiThreadSuiteV1;

typedef struct OfxMessageSuiteV1 {
    // `format` works as in `printf`, so arguments must match its conversions. For a question the
    // status carries the answer, `kOfxStatReplyYes` (12) or `kOfxStatReplyNo` (13), so a non-zero
    // result is not necessarily an error.
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format,
                         ...);
} OfxMessageSuiteV1;

// Starts with the same member as version 1, at the same offset, and adds messages that stay
// attached to the effect.
typedef struct OfxMessageSuiteV2 {
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format,
                         ...);
    // The message stays until `clearPersistentMessage` is called for the same handle, so clear it
    // once the condition has passed.
    OfxStatus (*setPersistentMessage)(void* handle, const char* messageType, const char* messageId,
                                      const char* format, ...);
    OfxStatus (*clearPersistentMessage)(void* handle);
} OfxMessageSuiteV2;

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
// Eighteen pointers of 8 bytes make 144, and the last begins at 17 × 8 = 136. These checks catch
// moved, added or removed members, but not a changed signature, because every function pointer has
// the same size.
static_assert(sizeof(OfxPropertySuiteV1) == 144);
static_assert(offsetof(OfxPropertySuiteV1, propSetPointer) == 0);
static_assert(offsetof(OfxPropertySuiteV1, propSetString) == 8);
static_assert(offsetof(OfxPropertySuiteV1, propSetDouble) == 16);
static_assert(offsetof(OfxPropertySuiteV1, propSetInt) == 24);
static_assert(offsetof(OfxPropertySuiteV1, propSetPointerN) == 32);
static_assert(offsetof(OfxPropertySuiteV1, propSetStringN) == 40);
static_assert(offsetof(OfxPropertySuiteV1, propSetDoubleN) == 48);
static_assert(offsetof(OfxPropertySuiteV1, propSetIntN) == 56);
static_assert(offsetof(OfxPropertySuiteV1, propGetPointer) == 64);
static_assert(offsetof(OfxPropertySuiteV1, propGetString) == 72);
static_assert(offsetof(OfxPropertySuiteV1, propGetDouble) == 80);
static_assert(offsetof(OfxPropertySuiteV1, propGetInt) == 88);
static_assert(offsetof(OfxPropertySuiteV1, propGetPointerN) == 96);
static_assert(offsetof(OfxPropertySuiteV1, propGetStringN) == 104);
static_assert(offsetof(OfxPropertySuiteV1, propGetDoubleN) == 112);
static_assert(offsetof(OfxPropertySuiteV1, propGetIntN) == 120);
static_assert(offsetof(OfxPropertySuiteV1, propReset) == 128);
static_assert(offsetof(OfxPropertySuiteV1, propGetDimension) == 136);

// Thirteen members of 8 bytes each.
static_assert(sizeof(OfxImageEffectSuiteV1) == 104);
static_assert(offsetof(OfxImageEffectSuiteV1, getPropertySet) == 0);
static_assert(offsetof(OfxImageEffectSuiteV1, getParamSet) == 8);
static_assert(offsetof(OfxImageEffectSuiteV1, clipDefine) == 16);
static_assert(offsetof(OfxImageEffectSuiteV1, clipGetHandle) == 24);
static_assert(offsetof(OfxImageEffectSuiteV1, clipGetPropertySet) == 32);
static_assert(offsetof(OfxImageEffectSuiteV1, clipGetImage) == 40);
static_assert(offsetof(OfxImageEffectSuiteV1, clipReleaseImage) == 48);
static_assert(offsetof(OfxImageEffectSuiteV1, clipGetRegionOfDefinition) == 56);
static_assert(offsetof(OfxImageEffectSuiteV1, abort) == 64);
static_assert(offsetof(OfxImageEffectSuiteV1, imageMemoryAlloc) == 72);
static_assert(offsetof(OfxImageEffectSuiteV1, imageMemoryFree) == 80);
static_assert(offsetof(OfxImageEffectSuiteV1, imageMemoryLock) == 88);
static_assert(offsetof(OfxImageEffectSuiteV1, imageMemoryUnlock) == 96);

static_assert(sizeof(OfxParameterSuiteV1) == 144);
static_assert(offsetof(OfxParameterSuiteV1, paramDefine) == 0);
static_assert(offsetof(OfxParameterSuiteV1, paramGetHandle) == 8);
static_assert(offsetof(OfxParameterSuiteV1, paramSetGetPropertySet) == 16);
static_assert(offsetof(OfxParameterSuiteV1, paramGetPropertySet) == 24);
static_assert(offsetof(OfxParameterSuiteV1, paramGetValue) == 32);
static_assert(offsetof(OfxParameterSuiteV1, paramGetValueAtTime) == 40);
static_assert(offsetof(OfxParameterSuiteV1, paramGetDerivative) == 48);
static_assert(offsetof(OfxParameterSuiteV1, paramGetIntegral) == 56);
static_assert(offsetof(OfxParameterSuiteV1, paramSetValue) == 64);
static_assert(offsetof(OfxParameterSuiteV1, paramSetValueAtTime) == 72);
static_assert(offsetof(OfxParameterSuiteV1, paramGetNumKeys) == 80);
static_assert(offsetof(OfxParameterSuiteV1, paramGetKeyTime) == 88);
static_assert(offsetof(OfxParameterSuiteV1, paramGetKeyIndex) == 96);
static_assert(offsetof(OfxParameterSuiteV1, paramDeleteKey) == 104);
static_assert(offsetof(OfxParameterSuiteV1, paramDeleteAllKeys) == 112);
static_assert(offsetof(OfxParameterSuiteV1, paramCopy) == 120);
static_assert(offsetof(OfxParameterSuiteV1, paramEditBegin) == 128);
static_assert(offsetof(OfxParameterSuiteV1, paramEditEnd) == 136);

static_assert(sizeof(OfxMemorySuiteV1) == 16);
static_assert(offsetof(OfxMemorySuiteV1, memoryAlloc) == 0 && offsetof(OfxMemorySuiteV1, memoryFree) == 8);

// Nine members of 8 bytes; `OfxThreadFunctionV1` is a separate type and takes no space in the
// table.
static_assert(sizeof(OfxMultiThreadSuiteV1) == 72);
static_assert(offsetof(OfxMultiThreadSuiteV1, multiThread) == 0);
static_assert(offsetof(OfxMultiThreadSuiteV1, multiThreadNumCPUs) == 8);
static_assert(offsetof(OfxMultiThreadSuiteV1, multiThreadIndex) == 16);
static_assert(offsetof(OfxMultiThreadSuiteV1, multiThreadIsSpawnedThread) == 24);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexCreate) == 32);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexDestroy) == 40);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexLock) == 48);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexUnLock) == 56);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexTryLock) == 64);

static_assert(sizeof(OfxMessageSuiteV1) == 8);
static_assert(sizeof(OfxMessageSuiteV2) == 24);
static_assert(offsetof(OfxMessageSuiteV2, setPersistentMessage) == 8);
static_assert(offsetof(OfxMessageSuiteV2, clearPersistentMessage) == 16);
#endif
