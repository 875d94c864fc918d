#pragma once
// The OpenFX plug-in factory of Fringelux ("com.qov.fringelux", version 1.3).
//
// One static factory, built on the support library's first request for the plug-in list.
// `load` names the log ("com.qov.fringelux_Resolve" in "Quorvane"), greets the host in the log,
// starts analytics and the crash handler and sends the start event (no GPU yet: the engine starts
// with the first instance); `unload` shuts analytics down. `describe` and `describeInContext`
// (the same for every context) declare the effect, its "Source" and "Output" clips and the seven
// parameters of the OpenFX set; `createInstance` makes a FringeluxImageEffect.
#include "ofxsPluginFactory.h"

class FringeluxPluginFactory : public OFX::PluginFactoryHelper<FringeluxPluginFactory> {
public:
    FringeluxPluginFactory();

    void load() override;
    void unload() override;
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override;
};
