// Parameter changes: the user-changed-parameter command and the browse button's reaction.
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <tuple>

#include "AESource.h"
#include "AE_SuiteUtils.h"
#include "Analytics.h"
#include "Logger.h"
#include "PluginManager.h"
#include "UIHandlers.h"
#include "WebPage.h"

namespace {

constexpr int kBrowseButtonId = 8;

// The parameter ids by host index: index i (1 to 8) is the Param at position i - 1 of the table,
// registered in table order from index 1.
int parameterIdAt(PF_ParamIndex index) {
    static const auto kIds = [] {
        std::array<int, PluginManager::kParams.size()> ids{};
        std::size_t position = 0;
        std::apply([&](const auto&... entry) { ((ids[position++] = static_cast<int>(entry.id)), ...); },
                   PluginManager::kParams.entries());
        return ids;
    }();
    return index >= 1 && static_cast<std::size_t>(index) <= kIds.size()
               ? kIds[static_cast<std::size_t>(index) - 1]
               : -1;
}

// Unlocks the global data handle when the command ends, also through an exception.
class GlobalDataLock {
public:
    GlobalDataLock(PF_HandleSuite1* suite, PF_Handle handle) : suite_(suite), handle_(handle) {
        suite_->host_lock_handle(handle_);
    }
    ~GlobalDataLock() { suite_->host_unlock_handle(handle_); }
    GlobalDataLock(const GlobalDataLock&) = delete;
    GlobalDataLock& operator=(const GlobalDataLock&) = delete;

private:
    PF_HandleSuite1* suite_;
    PF_Handle handle_;
};

}  // namespace

template <class Source>
void PluginManager::handleParameterChange(int id, const Source& /*source*/) {
    if (id != kBrowseButtonId) {
        return;
    }
    analytics::track("browse_btn_clicked", {{"url", fringelux::kPluginPageAddress}});
    openWebsite(fringelux::kPluginPageAddress);
}

template void PluginManager::handleParameterChange<up::AESource>(int id, const up::AESource& source);

void PluginManager::openWebsite(const char* url) {
    fringelux::openWebPage(url);
}

PF_Err UserChangedParam(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra) {
    const PF_ParamIndex index = extra != nullptr ? extra->param_index : -1;
    const int id = parameterIdAt(index);
    // Only an index the host's parameter array holds is read.
    const bool named =
        params != nullptr && index >= 0 && index < in_data->num_params && params[index] != nullptr;
    logger::log(logger::lvl::debug)
        << "[ParameterChanges.cpp:" << __LINE__ << ":UserChangedParam] Changed parameter: " << index
        << " name: "
        << (named ? std::string(params[index]->name, strnlen(params[index]->name, sizeof params[index]->name))
                  : std::string())
        << " disk_id: " << id;

    const AEGP_SuiteHandler suites(in_data->pica_basicP);
    const GlobalDataLock lock(suites.HandleSuite1(), in_data->global_data);
    PluginManager::getInstance().handleParameterChange<up::AESource>(id, up::AESource::over(in_data, params));
    return PF_Err_NONE;
}
