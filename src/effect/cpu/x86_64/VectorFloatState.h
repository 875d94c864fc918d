#pragma once
// x86-64 form: the SSE control register, which rules every single-precision operation here.
//
// Contract: `DefaultVectorFloatState` saves the calling thread's register, sets the default
// (round to nearest, no flush-to-zero, no denormals-are-zero, every exception masked) and
// writes the saved value back when it ends, the caller's exception flags included. The x87 unit
// and the C floating-point environment are left to the caller.
#include <xmmintrin.h>

namespace fringelux::detail {

class DefaultVectorFloatState {
public:
    DefaultVectorFloatState() : caller_(_mm_getcsr()) { _mm_setcsr(kDefault); }
    ~DefaultVectorFloatState() { _mm_setcsr(caller_); }
    DefaultVectorFloatState(const DefaultVectorFloatState&) = delete;
    DefaultVectorFloatState& operator=(const DefaultVectorFloatState&) = delete;

private:
    static constexpr unsigned kDefault = 0x1F80u;
    unsigned caller_;
};

}  // namespace fringelux::detail
