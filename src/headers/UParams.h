#pragma once
// `up`: a declarative parameter framework over a uniform struct T.
//
// Each entry (`up::Param`) knows its kind, host-visible name, bounds and default, a stable id,
// a generated unique name, the member of T it feeds and, once registered, its host handle (-1
// before). A `up::Set` keeps entries in table order and offers two walks:
// - `build(builder)` calls the builder's operation for each entry's kind and stores the returned
//   host index in the entry's handle. Builder operations, in their argument order:
//     int custom(unsigned id, const char* name, int width, int height)
//     int button(unsigned id, std::string uniqueName, const char* name, const char* label)
//     int intSlider(unsigned id, std::string uniqueName, const char* name, int validMin, int validMax,
//                   int sliderMin, int sliderMax, unsigned defaultValue)
//     int fixedSlider(unsigned id, std::string uniqueName, const char* name, float validMin,
//                     float validMax, float sliderMin, float sliderMax, float defaultValue,
//                     float divisor, int precision)
//     int floatSlider(unsigned id, std::string uniqueName, const char* name, float validMin,
//                     float validMax, float sliderMin, float sliderMax, float defaultValue,
//                     int precision, short flags)
//     int popup(unsigned id, std::string uniqueName, const char* name, const char* choices,
//               int defaultValue)
// - `fetch(source, out)` asks the source for each entry, in order, through
//     int source.read(const Entry& entry, T& out) const
//   (one overload per kind). A read returns 0 on success and then stores into `out` at the
//   entry's member: the integer (int), the slider value divided by `divisor` (fixed), the value,
//   x 0.01 when flags bit 0 is set (float), the 0-based choice index (popup), nothing (custom,
//   button). An integer or choice goes into its unsigned member as the host's signed 32-bit value
//   (two's complement), so that a negative one is still known as negative. A failed read leaves
//   the member alone. `fetch` returns the status of the last read.
//   After each successful read `fetch` holds the stored value to the entry's valid range, in the
//   units the member has (`heldValue` below): a value below or above it becomes the nearest bound
//   (infinities included), a NaN becomes the entry's default, a choice outside the list becomes
//   the first or last choice. Whatever a host hands over, the uniforms then never ask more of a
//   frame than the largest declared setting does.
// Texts (`name`, `label`, `choices`) must live for the process; builders may keep the pointers.
// `build` runs on the host's set-up thread; any number of `fetch` calls may run at once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

namespace up {

struct tagCustom {};
struct tagButton {};
struct tagInt {};
struct tagFixed {};
struct tagFloat {};
struct tagPopup {};

// A host parameter index; the tag only keeps the handle types apart.
template <class Tag>
struct H {
    std::int32_t index = -1;

    H() = default;
    H(std::int32_t value) : index(value) {}  // NOLINT: a handle is assigned from a host index
    operator std::int32_t() const { return index; }
};

struct SpecCustom {};
struct SpecButton {};
struct SpecInt {};
struct SpecFixed {};
struct SpecFloat {};
struct SpecPopup {};

// Flags bit 0: the value is shown as a percentage (a float source then stores value x 0.01).
inline constexpr short kFlagPercent = 1;

template <class T, class Spec, class Handle, class V>
struct Param;

template <class T>
struct Param<T, SpecCustom, H<tagCustom>, void> {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    unsigned id;
    std::string uniqueName;
    H<tagCustom> handle;
};

template <>
struct Param<void, SpecButton, H<tagButton>, void> {
    const char* name;
    const char* label;
    unsigned id;
    std::string uniqueName;
    H<tagButton> handle;
};

template <class T, class V>
struct Param<T, SpecInt, H<tagInt>, V> {
    V T::*member;
    const char* name;
    std::int32_t validMin, validMax, sliderMin, sliderMax;
    V defaultValue;
    unsigned id;
    std::string uniqueName;
    H<tagInt> handle;
};

template <class T>
struct Param<T, SpecFixed, H<tagFixed>, float> {
    float T::*member;
    const char* name;
    float validMin, validMax, sliderMin, sliderMax, defaultValue, divisor;
    std::int32_t precision;
    std::int16_t flags;
    unsigned id;
    std::string uniqueName;
    H<tagFixed> handle;
};

template <class T>
struct Param<T, SpecFloat, H<tagFloat>, float> {
    float T::*member;
    const char* name;
    float validMin, validMax, sliderMin, sliderMax, defaultValue;
    std::int32_t precision;
    std::int16_t flags;
    unsigned id;
    std::string uniqueName;
    H<tagFloat> handle;
};

template <class T, class V>
struct Param<T, SpecPopup, H<tagPopup>, V> {
    V T::*member;
    const char* name;
    const char* choices;        // labels joined by '|'
    std::int32_t defaultValue;  // 0-based index of the default choice
    unsigned id;
    std::string uniqueName;
    H<tagPopup> handle;
};

template <class T>
using CustomParam = Param<T, SpecCustom, H<tagCustom>, void>;
using ButtonParam = Param<void, SpecButton, H<tagButton>, void>;
template <class T, class V = unsigned>
using IntParam = Param<T, SpecInt, H<tagInt>, V>;
template <class T>
using FixedParam = Param<T, SpecFixed, H<tagFixed>, float>;
template <class T>
using FloatParam = Param<T, SpecFloat, H<tagFloat>, float>;
template <class T, class V = unsigned>
using PopupParam = Param<T, SpecPopup, H<tagPopup>, V>;

// "param_<id>_" followed by the name with letters and digits lower-cased, ' ', '-' and '.' as '_'
// and every other byte dropped.
inline std::string genUniqueName(unsigned id, const std::string& name) {
    std::string result = "param_" + std::to_string(id) + "_";
    for (const char ch : name) {
        // Classified by hand so that a host's locale cannot change the result.
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
            result += ch;
        } else if (ch >= 'A' && ch <= 'Z') {
            result += static_cast<char>(ch - 'A' + 'a');
        } else if (ch == ' ' || ch == '-' || ch == '.') {
            result += '_';
        }
    }
    return result;
}

template <class T>
CustomParam<T> about(unsigned id, const char* name, int width, int height) {
    return {name, width, height, id, genUniqueName(id, name), {}};
}

inline ButtonParam button(unsigned id, const char* name, const char* label) {
    return {name, label, id, genUniqueName(id, name), {}};
}

// The integer factories take their template arguments as `intSlider<T, unsigned, 0>` and
// `popup<T, unsigned, int, 0>`: member type, (popup) default type, and a trailing 0 that selects
// nothing and is kept for that call form.
template <class T, class V = unsigned, int kReserved = 0>
IntParam<T, V> intSlider(unsigned id, V T::*member, const char* name, int min, int max, V defaultValue) {
    static_assert(kReserved == 0);
    return {member, name, min, max, min, max, defaultValue, id, genUniqueName(id, name), {}};
}

template <class T>
FixedParam<T> fixedSlider(unsigned id, float T::*member, const char* name, float min, float max,
                          float defaultValue, float divisor, int precision, short flags) {
    return {member,    name,  min,          max,
            min,       max,   defaultValue, divisor,
            precision, flags, id,           genUniqueName(id, name),
            {}};
}

template <class T>
FloatParam<T> floatSlider(unsigned id, float T::*member, const char* name, float min, float max,
                          float defaultValue, int precision, short flags) {
    return {member, name, min, max, min, max, defaultValue, precision, flags, id, genUniqueName(id, name),
            {}};
}

template <class T, class V = unsigned, class D = int, int kReserved = 0>
PopupParam<T, V> popup(unsigned id, V T::*member, const char* name, const char* choices, D defaultValue) {
    static_assert(kReserved == 0);
    return {member, name, choices, static_cast<std::int32_t>(defaultValue), id, genUniqueName(id, name), {}};
}

// The number of choices of a popup: its labels joined by '|' (an empty text is one choice).
inline std::int32_t choiceCount(const char* choices) {
    std::int32_t count = 1;
    for (const char* c = choices; c != nullptr && *c != '\0'; ++c) {
        count += *c == '|' ? 1 : 0;
    }
    return count;
}

// A host's double as a float member holds it: beyond the float range it becomes an infinity of
// its sign (which `fetch` then holds to the range), where a plain conversion would be undefined.
inline float hostFloat(double value) {
    if (value > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// A host value of a slider in the units of its uniform member: fixed sliders divided by their
// divisor, percentage floats x 0.01. The bounds and the default go through the same arithmetic
// as the sources' values, so a host value at a bound lands exactly on the held bound.
template <class T>
float uniformValue(const FixedParam<T>& p, float hostValue) {
    return hostValue / p.divisor;
}
template <class T>
float uniformValue(const FloatParam<T>& p, float hostValue) {
    return (p.flags & kFlagPercent) != 0 ? hostValue * 0.01f : hostValue;
}

namespace detail {

template <class Slider>
float heldSliderValue(const Slider& p, float value) {
    if (std::isnan(value)) {
        return uniformValue(p, p.defaultValue);
    }
    return std::min(std::max(value, uniformValue(p, p.validMin)), uniformValue(p, p.validMax));
}

}  // namespace detail

// `value`, as a source stored it in the entry's member, held to the entry's valid range.
template <class T, class V>
V heldValue(const IntParam<T, V>& p, V value) {
    const auto host = static_cast<std::int32_t>(value);
    return static_cast<V>(std::min(std::max(host, p.validMin), p.validMax));
}
template <class T, class V>
V heldValue(const PopupParam<T, V>& p, V value) {
    const auto index = static_cast<std::int32_t>(value);
    return static_cast<V>(std::min(std::max(index, 0), choiceCount(p.choices) - 1));
}
template <class T>
float heldValue(const FixedParam<T>& p, float value) {
    return detail::heldSliderValue(p, value);
}
template <class T>
float heldValue(const FloatParam<T>& p, float value) {
    return detail::heldSliderValue(p, value);
}

namespace detail {

template <class T>
void hold(const CustomParam<T>&, T&) {}
template <class T>
void hold(const ButtonParam&, T&) {}
template <class Entry, class T>
void hold(const Entry& entry, T& out) {
    out.*entry.member = heldValue(entry, out.*entry.member);
}

template <class Source, class Entry, class T>
int fetchOne(const Source& source, const Entry& entry, T& out) {
    const int status = source.read(entry, out);
    if (status == 0) {
        hold(entry, out);
    }
    return status;
}

template <class Builder, class T>
void buildOne(Builder& b, CustomParam<T>& p) {
    p.handle = b.custom(p.id, p.name, p.width, p.height);
}
template <class Builder>
void buildOne(Builder& b, ButtonParam& p) {
    p.handle = b.button(p.id, std::string(p.uniqueName), p.name, p.label);
}
template <class Builder, class T, class V>
void buildOne(Builder& b, IntParam<T, V>& p) {
    p.handle = b.intSlider(p.id, std::string(p.uniqueName), p.name, p.validMin, p.validMax, p.sliderMin,
                           p.sliderMax, p.defaultValue);
}
template <class Builder, class T>
void buildOne(Builder& b, FixedParam<T>& p) {
    p.handle = b.fixedSlider(p.id, std::string(p.uniqueName), p.name, p.validMin, p.validMax, p.sliderMin,
                             p.sliderMax, p.defaultValue, p.divisor, p.precision);
}
template <class Builder, class T>
void buildOne(Builder& b, FloatParam<T>& p) {
    p.handle = b.floatSlider(p.id, std::string(p.uniqueName), p.name, p.validMin, p.validMax, p.sliderMin,
                             p.sliderMax, p.defaultValue, p.precision, p.flags);
}
template <class Builder, class T, class V>
void buildOne(Builder& b, PopupParam<T, V>& p) {
    p.handle = b.popup(p.id, std::string(p.uniqueName), p.name, p.choices, p.defaultValue);
}

}  // namespace detail

template <class T, class... Params>
class Set {
public:
    explicit Set(Params... params) : entries_(std::move(params)...) {}

    template <class Builder>
    void build(Builder& builder) {
        std::apply([&builder](auto&... entry) { (detail::buildOne(builder, entry), ...); }, entries_);
    }

    template <class Source>
    int fetch(const Source& source, T& out) const {
        int status = 0;
        std::apply([&](const auto&... entry) { ((status = detail::fetchOne(source, entry, out)), ...); },
                   entries_);
        return status;
    }

    static constexpr std::size_t size() { return sizeof...(Params); }

    template <std::size_t I>
    auto& get() {
        return std::get<I>(entries_);
    }
    template <std::size_t I>
    const auto& get() const {
        return std::get<I>(entries_);
    }

    std::tuple<Params...>& entries() { return entries_; }
    const std::tuple<Params...>& entries() const { return entries_; }

private:
    std::tuple<Params...> entries_;
};

template <class T, class... Params>
Set<T, Params...> makeSet(Params... params) {
    return Set<T, Params...>(std::move(params)...);
}

}  // namespace up
