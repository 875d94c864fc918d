#pragma once
// A parameter source that delivers every entry's default, with the same scaling a host source
// applies (a fixed slider's default divided by its divisor, a percentage float x 0.01). The
// render tool and the tests fill uniform blocks with it; the host adapters read their hosts.
#include "FringeluxUniforms.h"
#include "ParamTable.h"
#include "UParams.h"

namespace fringelux::params {

struct DefaultSource {
    template <class T>
    int read(const up::CustomParam<T>&, T&) const {
        return 0;
    }
    int read(const up::ButtonParam&, FringeluxUniforms&) const { return 0; }
    template <class T, class V>
    int read(const up::IntParam<T, V>& p, T& out) const {
        out.*p.member = p.defaultValue;
        return 0;
    }
    template <class T>
    int read(const up::FixedParam<T>& p, T& out) const {
        out.*p.member = up::uniformValue(p, p.defaultValue);
        return 0;
    }
    template <class T>
    int read(const up::FloatParam<T>& p, T& out) const {
        out.*p.member = up::uniformValue(p, p.defaultValue);
        return 0;
    }
    template <class T, class V>
    int read(const up::PopupParam<T, V>& p, T& out) const {
        out.*p.member = static_cast<V>(p.defaultValue);
        return 0;
    }
};

// A zeroed block holding the table's defaults (samples 16, strength 0.4, overlap 1, power 4,
// direction 1, border_type 1).
inline FringeluxUniforms defaultUniforms() {
    FringeluxUniforms uniforms{};
    kOfxParams.fetch(DefaultSource{}, uniforms);
    return uniforms;
}

}  // namespace fringelux::params
