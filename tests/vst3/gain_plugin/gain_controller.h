// Test gain controller: three parameters, a "Gains" program list, pings to the processor.
#pragma once

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace gain {

class GainController : public Steinberg::Vst::EditControllerEx1 {
 public:
  static Steinberg::FUnknown* createInstance(void*);

  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;
};

}  // namespace gain
