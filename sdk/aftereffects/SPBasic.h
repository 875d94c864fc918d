#pragma once
// The host's basic suite (reached through in_data->pica_basicP, never acquired itself) and the
// plug-in suite error codes. Suites are served by name and version: `AcquireSuite` fills the
// table pointer and returns 0, or returns an error code (a host should return one, for example
// kSPSuiteNotFoundError, when it withholds a suite); every acquisition is paired with a
// `ReleaseSuite` of the same name and version.
#include <cstddef>

#include "AE_Types.h"

using SPErr = std::int32_t;

extern "C" {

struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int version);
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(std::size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, std::size_t newSize, void** newblock);
    SPErr (*Undefined)();
};

}  // extern "C"

inline constexpr const char* kSPBasicSuite = "SP Basic Suite";
constexpr int kSPBasicSuiteVersion = 4;

// Suite error codes: four-character codes with the first character in the most significant byte.
enum : SPErr {
    kSPNoError = 0,
    kASNoError = 0,
    kSPUnimplementedError = AE_FourCC("!IMP"),
    kASUnimplementedError = AE_FourCC("!IMP"),
    kSPUserCanceledError = AE_FourCC("stop"),
    kASUserCanceledError = AE_FourCC("stop"),
    kSPOperationInterrupted = AE_FourCC("intr"),
    kSPLogicError = AE_FourCC("fbar"),
    kSPCantAcquirePluginError = AE_FourCC("!Acq"),
    kSPCantReleasePluginError = AE_FourCC("!Rel"),
    kSPPluginAlreadyReleasedError = AE_FourCC("AlRl"),
    kSPAdapterAlreadyExistsError = AE_FourCC("AdEx"),
    kSPBadAdapterListIteratorError = AE_FourCC("BdAL"),
    kSPBadParameterError = AE_FourCC("Parm"),
    kSPCantChangeBlockDebugNowError = AE_FourCC("!Now"),
    kSPBlockDebugNotEnabledError = AE_FourCC("!Nbl"),
    kSPOutOfMemoryError = -148,
    kSPBlockSizeOutOfRangeError = AE_FourCC("BkRg"),
    kSPPluginCachesFlushResponse = AE_FourCC("pFls"),
    kSPTroubleAddingFilesError = AE_FourCC("TAdd"),
    kSPBadFileListIteratorError = AE_FourCC("BFIt"),
    kSPTroubleInitializingError = AE_FourCC("TIni"),
    kHostCanceledStartupPluginsError = AE_FourCC("H!St"),
    kSPNotASweetPeaPluginError = AE_FourCC("NSPP"),
    kSPAlreadyInSPCallerError = AE_FourCC("AISC"),
    kSPUnknownAdapterError = AE_FourCC("?Adp"),
    kSPBadPluginListIteratorError = AE_FourCC("PiLI"),
    kSPBadPluginHost = AE_FourCC("PiH0"),
    kSPCantAddHostPluginError = AE_FourCC("AdHo"),
    kSPPluginNotFound = AE_FourCC("P!Fd"),
    kSPCorruptPiPLError = AE_FourCC("CPPL"),
    kSPBadPropertyListIteratorError = AE_FourCC("BPrI"),
    kSPSuiteNotFoundError = AE_FourCC("S!Fd"),
    kSPSuiteAlreadyExistsError = AE_FourCC("SExi"),
    kSPSuiteAlreadyReleasedError = AE_FourCC("SRel"),
    kSPBadSuiteListIteratorError = AE_FourCC("SLIt"),
    kSPBadSuiteInternalVersionError = AE_FourCC("SIVs"),
};
