#pragma once
// Generic form: no vector control state apart from the C floating-point environment, which the
// caller handles.
//
// Contract: `DefaultVectorFloatState` does nothing; it exists so that callers read alike on
// every processor.
namespace fringelux::detail {

class DefaultVectorFloatState {
public:
    DefaultVectorFloatState() = default;
    DefaultVectorFloatState(const DefaultVectorFloatState&) = delete;
    DefaultVectorFloatState& operator=(const DefaultVectorFloatState&) = delete;
};

}  // namespace fringelux::detail
