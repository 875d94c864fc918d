// The host's C library functions: in_data->utils->ansi and the "PF ANSI Suite" (version 1).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AE_EffectSuites.h"
#include "AeHost.h"
#include "SuiteFamily.h"

namespace aehost {
namespace {

// The host has no size for the target: it bounds every write at the size of return_msg.
constexpr std::size_t kBound = PF_MAX_EFFECT_MSG_LEN + 1;

// Returns what vsnprintf returns: the length of the complete text, even when less was stored
// because kBound, which includes the terminator, cut it off. The attribute has the compiler check
// the arguments from the third on against the format.
extern "C" __attribute__((format(printf, 2, 3))) int hostSprintf(A_char* buffer, const A_char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, kBound, format, args);
    va_end(args);
    return written;
}

// The source passes as an argument of "%s", so percent signs in it are copied literally. A longer
// source is cut to kBound - 1 characters and still terminated.
extern "C" A_char* hostStrcpy(A_char* dest, const A_char* src) {
    std::snprintf(dest, kBound, "%s", src);
    return dest;
}

extern "C" A_FpLong hostAtan(A_FpLong x) {
    return std::atan(x);
}
// The order is y, then x, and the signs of both pick the quadrant: (1, -1) gives 3π/4, where
// hostAtan(-1) would give -π/4.
extern "C" A_FpLong hostAtan2(A_FpLong y, A_FpLong x) {
    return std::atan2(y, x);
}
extern "C" A_FpLong hostCeil(A_FpLong x) {
    return std::ceil(x);
}
extern "C" A_FpLong hostCos(A_FpLong x) {
    return std::cos(x);
}
extern "C" A_FpLong hostExp(A_FpLong x) {
    return std::exp(x);
}
extern "C" A_FpLong hostFabs(A_FpLong x) {
    return std::fabs(x);
}
extern "C" A_FpLong hostFloor(A_FpLong x) {
    return std::floor(x);
}
// The remainder takes the sign of x: (-5.5, 2) gives -1.5, not 0.5.
extern "C" A_FpLong hostFmod(A_FpLong x, A_FpLong y) {
    return std::fmod(x, y);
}
extern "C" A_FpLong hostHypot(A_FpLong x, A_FpLong y) {
    return std::hypot(x, y);
}
extern "C" A_FpLong hostLog(A_FpLong x) {
    return std::log(x);
}
extern "C" A_FpLong hostLog10(A_FpLong x) {
    return std::log10(x);
}
extern "C" A_FpLong hostPow(A_FpLong x, A_FpLong y) {
    return std::pow(x, y);
}
extern "C" A_FpLong hostSin(A_FpLong x) {
    return std::sin(x);
}
extern "C" A_FpLong hostSqrt(A_FpLong x) {
    return std::sqrt(x);
}
extern "C" A_FpLong hostTan(A_FpLong x) {
    return std::tan(x);
}
extern "C" A_FpLong hostAsin(A_FpLong x) {
    return std::asin(x);
}
extern "C" A_FpLong hostAcos(A_FpLong x) {
    return std::acos(x);
}

// The entries are positional, so their order must follow the struct's slots. Most slots share one
// signature, and a swapped pair would still compile.
const PF_ANSICallbacks kAnsi = {hostAtan, hostAtan2,   hostCeil,   hostCos,   hostExp,  hostFabs, hostFloor,
                                hostFmod, hostHypot,   hostLog,    hostLog10, hostPow,  hostSin,  hostSqrt,
                                hostTan,  hostSprintf, hostStrcpy, hostAsin,  hostAcos, {0}};

// The suite has the callbacks' slots without their trailing member.
static_assert(sizeof(PF_ANSICallbacksSuite1) + 8 == sizeof(PF_ANSICallbacks));
// Copies the leading slots of kAnsi bytewise; sizeof(suite) stops just before the trailing 8 bytes
// that the suite lacks. This depends on both structs listing their functions in the same order,
// which the size check cannot prove.
PF_ANSICallbacksSuite1 suiteOfCallbacks() {
    PF_ANSICallbacksSuite1 suite;
    std::memcpy(&suite, &kAnsi, sizeof(suite));
    return suite;
}
const PF_ANSICallbacksSuite1 kAnsiSuite = suiteOfCallbacks();

const SuiteFamily kAnsiFamily("PF ANSI Suite", [](Host& host) {
    host.suites().add(kPFANSISuite, kPFANSISuiteVersion1, &kAnsiSuite);
});

}  // namespace

// Gives the very table the suite was copied from, so both routes reach the same functions.
const PF_ANSICallbacks& ansiCallbacks() {
    return kAnsi;
}

}  // namespace aehost
