#pragma once
// `PluginManager`: the adapter's one process-wide object (no data members), which carries the
// effect's parameter table. Parameter set-up registers `kParams` with the host (its handles then
// hold host indices 1 to 8); frame commands read it; parameter changes go through the instance
// (`handleParameterChange` is instantiated for up::AESource).
#include "ParamTable.h"

class PluginManager {
public:
    static PluginManager& getInstance() {
        static PluginManager self;
        return self;
    }

    // The table shared with the effect core (one initialisation for every unit that includes it).
    static inline auto& kParams = fringelux::kParams;

    // Reacts to a change of the parameter with this id: the browse button (id 8) sends the
    // "browse_btn_clicked" event with the page address and opens the page; other ids do nothing.
    template <class Source>
    void handleParameterChange(int id, const Source& source);

    // Opens the address in the default browser without waiting for it.
    static void openWebsite(const char* url);

    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

private:
    PluginManager() = default;
};
