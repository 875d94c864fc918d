// The three error-name tables and their formatters.
#include "ErrorNames.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "AE_Effect.h"
#include "Logger.h"
#include "SPBasic.h"

namespace fringelux::ae {
namespace {

using NameTable = std::map<int, std::string>;

// Rows in table order; a code that comes again keeps its first name.
NameTable makeTable(std::initializer_list<std::pair<int, const char*>> rows) {
    // emplace inserts only when the code is absent, which is what lets the first row win;
    // assigning through operator[] would let the last one win.
    NameTable table;
    for (const auto& [code, name] : rows) {
        table.emplace(code, name);
    }
    return table;
}

// The table is built on the first call and then kept; C++ lets one thread build it while others
// wait, so concurrent first calls see one finished table. The two tables below are built during
// static initialisation instead.
const NameTable& errorNames() {
    static const NameTable table = makeTable({
        {PF_Err_NONE, "PF_Err_NONE"},
        {PF_Err_OUT_OF_MEMORY, "PF_Err_OUT_OF_MEMORY"},
        {PF_Err_INTERNAL_STRUCT_DAMAGED, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
        {PF_Err_INVALID_INDEX, "PF_Err_INVALID_INDEX"},
        {PF_Err_UNRECOGNIZED_PARAM_TYPE, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
        {PF_Err_INVALID_CALLBACK, "PF_Err_INVALID_CALLBACK"},
        {PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM"},
        {PF_Interrupt_CANCEL, "PF_Interrupt_CANCEL"},
        {PF_Err_CANNOT_PARSE_KEYFRAME_TEXT, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT"},
    });
    return table;
}

// Codes 22 to 24 belong to later host versions than the interface this adapter declares.
const NameTable kAErrNames = makeTable({
    {A_Err_NONE, "A_Err_NONE"},
    {A_Err_GENERIC, "A_Err_GENERIC"},
    {A_Err_STRUCT, "A_Err_STRUCT"},
    {A_Err_PARAMETER, "A_Err_PARAMETER"},
    {A_Err_ALLOC, "A_Err_ALLOC"},
    {A_Err_WRONG_THREAD, "A_Err_WRONG_THREAD"},
    {A_Err_CONST_PROJECT_MODIFICATION, "A_Err_CONST_PROJECT_MODIFICATION"},
    {A_Err_MISSING_SUITE, "A_Err_MISSING_SUITE"},
    {22, "A_Err_NOT_IN_CACHE_OR_COMPUTE_PENDING"},
    {23, "A_Err_PROJECT_LOAD_FATAL"},
    {24, "A_Err_EFFECT_APPLY_FATAL"},
});

// Row order matters here: where a kAS and a kSP constant have the same value, as the two no-error
// codes do, the kAS name comes first and is the one shown. Moving the kSP rows up would change the
// logged names.
const NameTable kSpErrNames = makeTable({
    {kASNoError, "kASNoError"},
    {kASUnimplementedError, "kASUnimplementedError"},
    {kASUserCanceledError, "kASUserCanceledError"},
    {kSPNoError, "kSPNoError"},
    {kSPUnimplementedError, "kSPUnimplementedError"},
    {kSPUserCanceledError, "kSPUserCanceledError"},
    {kSPOperationInterrupted, "kSPOperationInterrupted"},
    {kSPLogicError, "kSPLogicError"},
    {kSPCantAcquirePluginError, "kSPCantAcquirePluginError"},
    {kSPCantReleasePluginError, "kSPCantReleasePluginError"},
    {kSPPluginAlreadyReleasedError, "kSPPluginAlreadyReleasedError"},
    {kSPAdapterAlreadyExistsError, "kSPAdapterAlreadyExistsError"},
    {kSPBadAdapterListIteratorError, "kSPBadAdapterListIteratorError"},
    {kSPBadParameterError, "kSPBadParameterError"},
    {kSPCantChangeBlockDebugNowError, "kSPCantChangeBlockDebugNowError"},
    {kSPBlockDebugNotEnabledError, "kSPBlockDebugNotEnabledError"},
    {kSPOutOfMemoryError, "kSPOutOfMemoryError"},
    {kSPBlockSizeOutOfRangeError, "kSPBlockSizeOutOfRangeError"},
    {kSPPluginCachesFlushResponse, "kSPPluginCachesFlushResponse"},
    {kSPTroubleAddingFilesError, "kSPTroubleAddingFilesError"},
    {kSPBadFileListIteratorError, "kSPBadFileListIteratorError"},
    {kSPTroubleInitializingError, "kSPTroubleInitializingError"},
    {kHostCanceledStartupPluginsError, "kHostCanceledStartupPluginsError"},
    {kSPNotASweetPeaPluginError, "kSPNotASweetPeaPluginError"},
    {kSPAlreadyInSPCallerError, "kSPAlreadyInSPCallerError"},
    {kSPUnknownAdapterError, "kSPUnknownAdapterError"},
    {kSPBadPluginListIteratorError, "kSPBadPluginListIteratorError"},
    {kSPBadPluginHost, "kSPBadPluginHost"},
    {kSPCantAddHostPluginError, "kSPCantAddHostPluginError"},
    {kSPPluginNotFound, "kSPPluginNotFound"},
    {kSPCorruptPiPLError, "kSPCorruptPiPLError"},
    {kSPBadPropertyListIteratorError, "kSPBadPropertyListIteratorError"},
    {kSPSuiteNotFoundError, "kSPSuiteNotFoundError"},
    {kSPSuiteAlreadyExistsError, "kSPSuiteAlreadyExistsError"},
    {kSPSuiteAlreadyReleasedError, "kSPSuiteAlreadyReleasedError"},
    {kSPBadSuiteListIteratorError, "kSPBadSuiteListIteratorError"},
    {kSPBadSuiteInternalVersionError, "kSPBadSuiteInternalVersionError"},
});

// Returns a reference into the table or to fallback itself, without a copy, so fallback must live
// as long as the result is used. The callers pass function-local static strings.
const std::string& nameOr(const NameTable& table, int code, const std::string& fallback) {
    const auto found = table.find(code);
    return found != table.end() ? found->second : fallback;
}

// Puts the number after the name, so a code without a name can still be identified: GetPfErr(22)
// finds no effect error and reads, without its colours, "PF_Err?UNKNOWN (22)".
std::string decimalForm(const std::string& name, int code) {
    const auto& c = logger::detail::colors;
    return c.red + name + c.reset + c.gray + " (" + c.yellow + std::to_string(code) + c.gray + ")" + c.reset;
}

}  // namespace

std::string GetPfErr(int code) {
    static const std::string unknown = "PF_Err?UNKNOWN";
    return decimalForm(nameOr(errorNames(), code, unknown), code);
}

std::string GetAErr(int code) {
    static const std::string unknown = "A_Err?UNKNOWN";
    return decimalForm(nameOr(kAErrNames, code, unknown), code);
}

// Suite errors are mostly four-character codes, so this shows the code as text where the other two
// formatters show a decimal number.
std::string GetSpErr(int code) {
    static const std::string unknown = "SPErr?UNKNOWN";
    // Made unsigned first, so that the shifts below bring in zeros for a negative code too.
    const auto bits = static_cast<std::uint32_t>(code);
    std::string chars;
    // Takes the highest byte first, so the characters come out in reading order: 0x21494D50 gives
    // 0x21, 0x49, 0x4D and 0x50, which read "!IMP".
    for (int shift = 24; shift >= 0; shift -= 8) {
        chars += static_cast<char>((bits >> shift) & 0xFFu);
    }
    const auto& c = logger::detail::colors;
    return c.red + nameOr(kSpErrNames, code, unknown) + c.reset + c.gray + " ('" + c.yellow + chars + c.gray +
           "')" + c.reset;
}

// The families overlap, so the order of the checks decides the name: 0 is in all three tables and
// comes out as PF_Err_NONE. Code 22 is not an effect error, so it falls through to the AEGP table
// and becomes A_Err_NOT_IN_CACHE_OR_COMPUTE_PENDING. Each formatter is called only after its table
// is known to hold the code, so the "?UNKNOWN" names appear only when a formatter is called
// directly.
std::string GetErr(int code) {
    if (errorNames().count(code) != 0) {
        return GetPfErr(code);
    }
    if (kAErrNames.count(code) != 0) {
        return GetAErr(code);
    }
    if (kSpErrNames.count(code) != 0) {
        return GetSpErr(code);
    }
    const auto& c = logger::detail::colors;
    return c.red + "UNKNOWN_ERROR" + c.gray + " (" + c.yellow + std::to_string(code) + c.gray + ")" + c.reset;
}

// Hands the result back unchanged, so a call site can wrap a host call and still test its result.
// A cancel is left out of the log only: the caller still receives 517, which is not PF_Err_NONE,
// and so stops as it would after an error.
int logHostResult(int result) {
    if (result != PF_Err_NONE && result != PF_Interrupt_CANCEL) {
        logger::log(logger::lvl::err) << "Error: " << GetErr(result);
    }
    return result;
}

}  // namespace fringelux::ae
