#pragma once
// `up::OFXSource`: the parameter framework's source for OpenFX, reading an effect instance.
//
// Integer sliders store the host's integer; fixed sliders the host's double as a float (the host
// already holds the divided value); float sliders the double as a float, x 0.01 with the
// percentage flag; popups the 0-based option index; the button reads nothing. A parameter the
// host does not have leaves its member untouched and makes the read return 1. Values are stored
// as the host gave them; the framework's fetch holds them to the table's ranges. The reads only
// call the instance's getInt / getDouble / getChoice (ImageEffect.h), so the source is written
// over any type that has them.
#include "FringeluxUniforms.h"
#include "UParams.h"

class FringeluxImageEffect;

namespace up {

template <class Effect>
struct BasicOFXSource {
    Effect& effect;

    int read(const ButtonParam&, FringeluxUniforms&) const { return 0; }

    template <class T, class V>
    int read(const IntParam<T, V>& p, T& out) const {
        int value = 0;
        if (effect.getInt(p.uniqueName, value) != 0) {
            return 1;
        }
        out.*p.member = static_cast<V>(value);
        return 0;
    }

    template <class T>
    int read(const FixedParam<T>& p, T& out) const {
        double value = 0.0;
        if (effect.getDouble(p.uniqueName, value) != 0) {
            return 1;
        }
        out.*p.member = hostFloat(value);
        return 0;
    }

    template <class T>
    int read(const FloatParam<T>& p, T& out) const {
        double value = 0.0;
        if (effect.getDouble(p.uniqueName, value) != 0) {
            return 1;
        }
        out.*p.member = uniformValue(p, hostFloat(value));
        return 0;
    }

    template <class T, class V>
    int read(const PopupParam<T, V>& p, T& out) const {
        int value = 0;
        if (effect.getChoice(p.uniqueName, value) != 0) {
            return 1;
        }
        out.*p.member = static_cast<V>(value);
        return 0;
    }
};

using OFXSource = BasicOFXSource<FringeluxImageEffect>;

}  // namespace up
