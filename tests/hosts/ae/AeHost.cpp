// The AE test host: loading, registration, commands and the account of what was left behind.
#include "AeHost.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ModuleAccess.h"
#include "SuiteFamily.h"

namespace aehost {
namespace {

// Plays the host side for an effect module: it opens the module, finds its two entry points,
// passes it registration data and commands, and lists what was left behind. Loading must come
// before registerPlugin, command and commandWith, which throw std::logic_error otherwise. Commands
// share inData_ and outData_ unless the caller brings its own through commandWith. g_current holds
// the host that was last constructed or sent a command, and Host::current() reads it. A test can
// also arm one exception with throwFrom, which throwIfAsked raises in the named callback.
std::atomic<Host*> g_current{nullptr};

// A dummy the effect reference points at: the host only compares it.
struct EffectRefTag {
    char tag[8] = "effect";
};

// The plug-in hands back the pointer it got from registerPlugin, which is how the data reaches the
// right Registration. Strings are copied, with null becoming empty, so they stay valid after the
// module is closed. A repeated registration overwrites the fields but still shows in the call
// count.
extern "C" A_Err registrationCallback(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName,
                                      const A_u_char* category, const A_u_char* entryPointName, A_long kind,
                                      A_long apiMajor, A_long apiMinor, A_long reservedInfo) {
    auto* registration = reinterpret_cast<Registration*>(inPtr);
    const auto text = [](const A_u_char* s) {
        return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    ++registration->calls;
    registration->name = text(name);
    registration->matchName = text(matchName);
    registration->category = text(category);
    registration->entryPoint = text(entryPointName);
    registration->kind = kind;
    registration->apiMajor = apiMajor;
    registration->apiMinor = apiMinor;
    registration->reservedInfo = reservedInfo;
    return A_Err_NONE;
}

}  // namespace

// An effect reads this code from appl_id to tell which host it runs in. Unknown leaves the switch
// and gets a code that matches neither application.
A_long applicationId(App app) {
    switch (app) {
        case App::AfterEffects:
            return AE_FourCC("FXTC");
        case App::Premiere:
            return AE_FourCC("PrMr");
        case App::Unknown:
            break;
    }
    return AE_FourCC("Tst?");
}

const char* appName(App app) {
    switch (app) {
        case App::AfterEffects:
            return "After Effects";
        case App::Premiere:
            return "Premiere Pro";
        case App::Unknown:
            break;
    }
    return "unknown host";
}

// The new host becomes current at once, replacing any other. The tag allocated here is freed in
// the destructor.
Host::Host(App app) : app_(app), effectRef_(reinterpret_cast<PF_ProgressInfo*>(new EffectRefTag)) {
    g_current.store(this);
    std::memset(&utils_, 0, sizeof(utils_));
    utils_.ansi = ansiCallbacks();
    fillHandleCallbacks(utils_);

    std::memset(&inData_, 0, sizeof(inData_));
    // This points into the same object, so the structure is usable only while the host stays at
    // this address.
    inData_.utils = &utils_;
    inData_.effect_ref = effectRef_;
    inData_.quality = 0;
    // The same version that registerPlugin passes as the text "13.28"; change both together.
    inData_.version = {13, 28};
    inData_.appl_id = applicationId(app);
    // Time is counted in 24ths of a second and a frame lasts one unit, so 1/24 s.
    inData_.time_scale = 24;
    inData_.time_step = 1;
    inData_.width = 64;
    inData_.height = 32;
    // Full resolution and square pixels. The memset left these ratios at 0/0, which an effect
    // could not divide by.
    inData_.downsample_x = {1, 1};
    inData_.downsample_y = {1, 1};
    inData_.pixel_aspect_ratio = {1, 1};
    inData_.pica_basicP = suites_.basic();
    std::memset(&outData_, 0, sizeof(outData_));

    SuiteFamily::installAll(*this);
    inData_.inter = interaction_.table();  // with the slots the families installed
}

Host::~Host() {
    Host* self = this;
    // Clears the pointer only if it still names this host, so a host that became current later is
    // not disturbed. The exchange writes to its first argument on failure, hence the local copy.
    g_current.compare_exchange_strong(self, nullptr);
    delete reinterpret_cast<EffectRefTag*>(effectRef_);
}

Host& Host::current() {
    Host* host = g_current.load();
    if (host == nullptr) {
        throw std::logic_error("no AE test host is current");
    }
    return *host;
}

void Host::load(const std::filesystem::path& bundle) {
    // Kept because propertyList passes it on together with the module; loadModule on its own
    // leaves it unchanged.
    bundle_ = bundle;
    loadModule(platform::moduleInBundle(bundle));
}

void Host::loadModule(const std::filesystem::path& module) {
    std::string error;
    module_ = platform::openModule(module, error);
    if (module_ == nullptr) {
        throw std::runtime_error("cannot load " + module.string() + ": " + error);
    }
    entry_ = reinterpret_cast<PluginDataEntryFunctionPtr>(
        platform::findSymbol(module_, "PluginDataEntryFunction"));
    effectMain_ = reinterpret_cast<PF_FilterProc>(platform::findSymbol(module_, "EffectMain"));
    // module_ is already set when this throws, so closeModule can still unload the module.
    if (entry_ == nullptr || effectMain_ == nullptr) {
        throw std::runtime_error(module.string() + " lacks an entry point");
    }
}

bool Host::closeModule(std::string& error) {
    if (module_ == nullptr) {
        error = "no module loaded";
        return false;
    }
    // These pointers lead into the module or to data it made, so they are dropped before it is
    // unloaded.
    entry_ = nullptr;
    effectMain_ = nullptr;
    inData_.global_data = nullptr;
    outData_.global_data = nullptr;
    void* module = module_;
    // Cleared before the attempt, so a second call reports "no module loaded" even if this unload
    // fails.
    module_ = nullptr;
    return platform::closeModule(module, error);
}

std::vector<Property> Host::propertyList() const {
    return parsePropertyList(platform::propertyListBytes(module_, bundle_));
}

A_Err Host::registerPlugin() {
    if (entry_ == nullptr) {
        throw std::logic_error("registerPlugin before load");
    }
    const std::string version = "13.28";
    // registration_ travels through the plug-in as an opaque pointer and returns as the callback's
    // first argument.
    return entry_(reinterpret_cast<PF_PluginDataPtr>(&registration_), registrationCallback, suites_.basic(),
                  appName(app_), version.c_str());
}

PF_Err Host::command(PF_Cmd cmd, void* extra, PF_ParamDef** params, PF_LayerDef* output) {
    if (effectMain_ == nullptr) {
        throw std::logic_error("command before load");
    }
    // Makes this host current again. If hosts A and B exist and B is destroyed, no host is current
    // until A sends a command.
    g_current.store(this);
    if (cmd == PF_Cmd_PARAMS_SETUP) {
        // Has to come before the call, since the effect adds its parameters during it.
        interaction_.beginParamsSetup();
    }
    const PF_Err result = effectMain_(cmd, &inData_, &outData_, params, output, extra);
    if (cmd == PF_Cmd_GLOBAL_SETUP) {
        // Happens whatever the result, so a failed set-up can leave global data too.
        inData_.global_data = outData_.global_data;  // the host keeps what set-up handed over
    } else if (cmd == PF_Cmd_GLOBAL_SETDOWN) {
        inData_.global_data = nullptr;
        outData_.global_data = nullptr;
        // Taken right after set-down, when the effect has had its chance to release everything;
        // later changes do not alter this record.
        setdownReport_ = report();
    }
    return result;
}

// Works on the caller's structures and skips the bookkeeping of command: no parameter reset, no
// transfer of global_data and no set-down report. The caller must fill in any global_data the
// effect needs.
PF_Err Host::commandWith(PF_Cmd cmd, PF_InData& in, PF_OutData& out, void* extra, PF_ParamDef** params,
                         PF_LayerDef* output) {
    if (effectMain_ == nullptr) {
        throw std::logic_error("command before load");
    }
    g_current.store(this);
    return effectMain_(cmd, &in, &out, params, output, extra);
}

void Host::throwFrom(const std::string& callback, ThrowKind kind, int code) {
    // There is a single slot, so a second request replaces the first, and ThrowKind::None cancels
    // it. The lock keeps name, kind and code consistent if callbacks run on other threads.
    std::lock_guard<std::mutex> guard(throwMutex_);
    throwCallback_ = callback;
    throwKind_ = kind;
    throwCode_ = code;
}

void Host::throwIfAsked(const char* callback) {
    ThrowKind kind = ThrowKind::None;
    int code = 0;
    {
        std::lock_guard<std::mutex> guard(throwMutex_);
        if (throwKind_ == ThrowKind::None || throwCallback_ != callback) {
            return;
        }
        kind = throwKind_;
        code = throwCode_;
        // Disarmed before throwing, so one request gives one exception: the first matching
        // callback throws and the next one runs normally. The values were copied out so that the
        // throw happens after the lock is released.
        throwKind_ = ThrowKind::None;
    }
    // Local to this function and without a std::exception base, so outside handlers can catch it
    // only with catch (...).
    struct NotAStandardException {};
    switch (kind) {
        case ThrowKind::Integer:
            throw code;
        case ThrowKind::StdException:
            throw std::runtime_error(std::string("host callback ") + callback + " failed");
        case ThrowKind::Other:
            throw NotAStandardException{};
        case ThrowKind::None:
            break;
    }
}

// Handle lines come first, then suite lines; an empty list means neither had anything to report.
std::vector<std::string> Host::report() const {
    std::vector<std::string> lines = handles_.report();
    for (const auto& line : suites_.report()) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace aehost
