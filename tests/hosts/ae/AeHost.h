#pragma once
// The AE test host: loads an effect bundle and drives it as After Effects or Premiere Pro does.
//
// `load` opens <bundle>/Contents/Linux-x86-64/Fringelux.so with dlopen (the module stays loaded
// for the life of the process, as hosts keep effects loaded, unless `closeModule` closes it; its
// crash handler and threads may outlive the Host object) and finds both entry points. `registerPlugin` calls
// PluginDataEntryFunction with the host's registration callback; `command` calls EffectMain
// with the host's PF_InData, PF_OutData and the given extra. in_data lives as long as the Host
// and carries the global data the plug-in handed over at global set-up, as hosts do.
//
// The host serves SPBasicSuite and the suite families of SuiteFamily.h, its handles
// (HandleTable) and interaction callbacks (Interaction); `report` lists every handle, lock and
// suite the plug-in left behind. One Host is current per process (the basic suite and the
// callbacks have no context argument); constructing one makes it current.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectExtras.h"
#include "HandleTable.h"
#include "Interaction.h"
#include "PropertyListReader.h"
#include "SuiteRegistry.h"

namespace aehost {

enum class App { AfterEffects, Premiere, Unknown };

// 'FXTC', 'PrMr', or 'Tst?' for the unknown host.
A_long applicationId(App app);
const char* appName(App app);

struct Registration {
    int calls = 0;
    std::string name, matchName, category, entryPoint;
    A_long kind = 0, apiMajor = 0, apiMinor = 0, reservedInfo = 0;
};

// What the host's own suites were asked to do (other than handles and parameters).
struct Records {
    std::vector<PF_PixelFormat> supportedPixelFormats;  // AddSupportedPixelFormat calls since the last clear
    int pixelFormatClears = 0;
    std::vector<std::string> optionsButtonNames;
    std::vector<std::string> aegpRegistrations;  // plug-in names
};

// How a test makes a host callback throw instead of returning.
enum class ThrowKind { None, Integer, StdException, Other };

class Host {
public:
    explicit Host(App app = App::AfterEffects);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host& current();

    void load(const std::filesystem::path& bundle);
    // Loads a module file wherever it is (a module outside a bundle, for instance).
    void loadModule(const std::filesystem::path& module);
    const std::filesystem::path& bundle() const { return bundle_; }
    // Closes the module (dlclose / FreeLibrary) without another command, as a host that unloads
    // the effect does; later commands throw. False with `error` set when the system refuses.
    bool closeModule(std::string& error);
    std::vector<Property> propertyList() const;

    A_Err registerPlugin();
    const Registration& registration() const { return registration_; }

    PF_Err command(PF_Cmd cmd, void* extra = nullptr, PF_ParamDef** params = nullptr,
                   PF_LayerDef* output = nullptr);

    // A command with in/out data of the caller's own: frame commands on several threads at once
    // (each render brings its own effect reference; see FrameServices.h).
    PF_Err commandWith(PF_Cmd cmd, PF_InData& in, PF_OutData& out, void* extra = nullptr,
                       PF_ParamDef** params = nullptr, PF_LayerDef* output = nullptr);

    App app() const { return app_; }
    PF_InData& inData() { return inData_; }
    PF_OutData& outData() { return outData_; }

    HandleTable& handles() { return handles_; }
    SuiteRegistry& suites() { return suites_; }
    Interaction& interaction() { return interaction_; }
    Records& records() { return records_; }
    std::mutex& recordsMutex() { return recordsMutex_; }

    // Failure knobs.
    void setAegpRegistrationResult(A_Err result) { aegpResult_ = result; }
    A_Err aegpRegistrationResult() const { return aegpResult_; }
    A_long nextAegpPluginId() { return nextAegpId_++; }
    // The named callback (its C name, e.g. "add_param") throws once it is next called.
    void throwFrom(const std::string& callback, ThrowKind kind, int code = 0);
    void throwIfAsked(const char* callback);

    // Everything the plug-in left behind: handles not disposed or locks held, suites held,
    // unbalanced calls.
    std::vector<std::string> report() const;
    // The report as it stood when the last global set-down returned (empty before one).
    const std::vector<std::string>& setdownReport() const { return setdownReport_; }

private:
    App app_;
    std::filesystem::path bundle_;
    void* module_ = nullptr;
    PluginDataEntryFunctionPtr entry_ = nullptr;
    PF_FilterProc effectMain_ = nullptr;
    Registration registration_;
    std::vector<std::string> setdownReport_;

    HandleTable handles_;
    SuiteRegistry suites_;
    Interaction interaction_;
    std::mutex recordsMutex_;
    Records records_;

    PF_UtilCallbacks utils_;
    PF_InData inData_;
    PF_OutData outData_;
    PF_ProgressInfo* effectRef_;

    A_Err aegpResult_ = A_Err_NONE;
    A_long nextAegpId_ = 42;
    std::mutex throwMutex_;
    std::string throwCallback_;
    ThrowKind throwKind_ = ThrowKind::None;
    int throwCode_ = 0;
};

// The host's C library table (the "PF ANSI Suite" and in_data->utils->ansi); sprintf and strcpy
// never write more than PF_MAX_EFFECT_MSG_LEN + 1 bytes (the size of out_data->return_msg).
const PF_ANSICallbacks& ansiCallbacks();
// The handle slots of in_data->utils, over the current host's HandleTable.
void fillHandleCallbacks(PF_UtilCallbacks& utils);

}  // namespace aehost
