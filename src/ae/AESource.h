#pragma once
// `up::AESource`: reads the effect's parameters from After Effects for one command.
//
// Built on the stack over the command's PF_InData. For each entry of the parameter table it
// checks the parameter out at the command's time (checkout_param with the entry's host index),
// stores the value into the entry's uniform member by kind and checks the definition back in:
// integer sliders as unsigned 32-bit, fixed sliders as value / 65536 / divisor in single
// precision, float sliders as float (x 0.01 with the percent flag), popups as the 1-based choice
// minus 1; the About panel and the button are only checked out and in. A read returns the
// check-out's error, or else the check-in's result; a failed check-out stores nothing, so the
// member keeps its value (0 in a zero-filled block). Host results are not logged here. A value
// is stored as the host gave it, however far out of range; the framework's fetch holds it to the
// table's range afterwards. Reads share nothing, so any number may run at once on the host's
// render threads.
#include <cstdint>

#include "AE_Effect.h"
#include "UParams.h"

namespace up {

struct AESource {
    PF_InData* in_data;
    std::int32_t reserved;  // always 0
    PF_ParamDef** params;   // the command's parameter array, or NULL; not read
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;

    static AESource over(PF_InData* in_data, PF_ParamDef** params) {
        return {in_data, 0, params, in_data->downsample_x, in_data->downsample_y};
    }

    template <class T>
    int read(const CustomParam<T>& entry, T&) const {
        return readParam(entry.handle, [](const PF_ParamDef&) {});
    }
    int read(const ButtonParam& entry, auto&) const {
        return readParam(entry.handle, [](const PF_ParamDef&) {});
    }
    template <class T, class V>
    int read(const IntParam<T, V>& entry, T& out) const {
        return readParam(entry.handle, [&](const PF_ParamDef& def) {
            out.*entry.member = static_cast<V>(static_cast<std::uint32_t>(def.u.sd.value));
        });
    }
    template <class T>
    int read(const FixedParam<T>& entry, T& out) const {
        return readParam(entry.handle, [&](const PF_ParamDef& def) {
            out.*entry.member = uniformValue(entry, static_cast<float>(def.u.fd.value) * (1.0f / 65536.0f));
        });
    }
    template <class T>
    int read(const FloatParam<T>& entry, T& out) const {
        return readParam(entry.handle, [&](const PF_ParamDef& def) {
            out.*entry.member = uniformValue(entry, hostFloat(def.u.fs_d.value));
        });
    }
    template <class T, class V>
    int read(const PopupParam<T, V>& entry, T& out) const {
        return readParam(entry.handle, [&](const PF_ParamDef& def) {
            out.*entry.member = static_cast<V>(static_cast<std::uint32_t>(def.u.pd.value) - 1u);
        });
    }

private:
    template <class Store>
    int readParam(std::int32_t index, Store store) const {
        if (in_data->inter.checkout_param == nullptr || in_data->inter.checkin_param == nullptr) {
            return PF_Err_INVALID_CALLBACK;
        }
        PF_ParamDef def{};
        const PF_Err checkout = in_data->inter.checkout_param(
            in_data->effect_ref, index, in_data->current_time, in_data->time_step, in_data->time_scale, &def);
        if (checkout != PF_Err_NONE) {
            return checkout;
        }
        store(def);
        return in_data->inter.checkin_param(in_data->effect_ref, &def);
    }
};

}  // namespace up
