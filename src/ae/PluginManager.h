#pragma once
// `PluginManager`: the adapter's one process-wide object (no data members), which carries the
// effect's parameter table. Parameter set-up registers `kParams` with the host (its handles then
// hold host indices 1 to 8); frame commands read it; parameter changes go through the instance.
#include "ParamTable.h"

class PluginManager {
public:
    static PluginManager& getInstance() {
        static PluginManager self;
        return self;
    }

    // The table shared with the effect core (one initialisation for every unit that includes it).
    static inline auto& kParams = fringelux::kParams;

    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

private:
    PluginManager() = default;
};
