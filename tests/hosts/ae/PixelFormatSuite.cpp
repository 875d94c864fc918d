// The two suites named "PF Pixel Format Suite": Premiere Pro's (version 1, served only when the
// host plays Premiere Pro) and After Effects' own (version 2). Set-up calls are recorded.
#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "FrameServices.h"
#include "SuiteFamily.h"

namespace aehost {
namespace {

// The requested throw comes before the lock and the record, so a call made to throw leaves the
// list unchanged.
extern "C" PF_Err addSupportedPixelFormat(PF_ProgPtr, PrPixelFormat format) {
    Host& host = Host::current();
    host.throwIfAsked("AddSupportedPixelFormat");
    std::lock_guard<std::mutex> guard(host.recordsMutex());
    host.records().supportedPixelFormats.push_back(format);
    return PF_Err_NONE;
}

// The counter shows that a clear took place even when the list was already empty. Formats added
// before the clear are gone from the records.
extern "C" PF_Err clearSupportedPixelFormats(PF_ProgPtr) {
    Host& host = Host::current();
    host.throwIfAsked("ClearSupportedPixelFormats");
    std::lock_guard<std::mutex> guard(host.recordsMutex());
    host.records().supportedPixelFormats.clear();
    ++host.records().pixelFormatClears;
    return PF_Err_NONE;
}

// This and the other refusing functions fill slots of the version 1 table, so that a call to one
// gets an error code instead of jumping through a null pointer.
extern "C" PF_Err unsupportedNewWorld(PF_ProgPtr, A_u_long, A_u_long, PF_NewWorldFlags, PrPixelFormat,
                                      PF_EffectWorld*) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
extern "C" PF_Err unsupportedDisposeWorld(PF_ProgPtr, PF_EffectWorld*) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
// The format of a layer the host handed out for a frame (FrameServices.h).
extern "C" PF_Err premiereGetPixelFormat(PF_EffectWorld* world, PrPixelFormat* format) {
    return answerPixelFormat("GetPixelFormat", world, format);
}
// Stands in two slots of the table, which share this signature.
extern "C" PF_Err unsupportedColour(PrPixelFormat, void*) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
extern "C" PF_Err unsupportedConvert(PrPixelFormat, float, float, float, float, void*) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}

// The entries are matched to the slots by position, so their order must follow the declaration of
// PF_PixelFormatSuite1.
const PF_PixelFormatSuite1 kPremiereSuite = {
    addSupportedPixelFormat, clearSupportedPixelFormats, unsupportedNewWorld, unsupportedDisposeWorld,
    premiereGetPixelFormat,  unsupportedColour,          unsupportedColour,   unsupportedConvert};

// Forwarding puts the calls of both suite versions into the same records, and the same name passed
// to throwIfAsked makes either one throw.
extern "C" PF_Err aeAddSupportedPixelFormat(PF_ProgPtr ref, PF_PixelFormat format) {
    return addSupportedPixelFormat(ref, format);
}
extern "C" PF_Err aeClearSupportedPixelFormats(PF_ProgPtr ref) {
    return clearSupportedPixelFormats(ref);
}

const PF_PixelFormatSuite2 kAfterEffectsSuite = {aeAddSupportedPixelFormat, aeClearSupportedPixelFormats};

// The application is read when the installer runs, not when the registrar is constructed, so the
// host must know its application before the families are installed. Version 2 is served in both
// cases, version 1 beside it for Premiere Pro.
const SuiteFamily kPixelFormatFamily("PF Pixel Format Suite", [](Host& host) {
    if (host.app() == App::Premiere) {
        host.suites().add(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &kPremiereSuite);
    }
    host.suites().add(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion2, &kAfterEffectsSuite);
});

}  // namespace
}  // namespace aehost
