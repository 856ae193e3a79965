// Audio-effect base: a VST 3 component that is also the audio processor, with
// audio bus lists and the default bus, sample-size and setup handling.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vstcomponent.h"

namespace tarnu::vst3 {

class AudioEffect : public Steinberg::Vst::Component,
                    public Steinberg::Vst::IAudioProcessor,
                    public Steinberg::Vst::IProcessContextRequirements {
 public:
  AudioEffect();

  // Adds a bus to the component's audio input or output list; the list owns it.
  Steinberg::Vst::AudioBus* addAudioInput(
      const Steinberg::Vst::TChar* name, Steinberg::Vst::SpeakerArrangement arrangement,
      Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
      Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
  Steinberg::Vst::AudioBus* addAudioOutput(
      const Steinberg::Vst::TChar* name, Steinberg::Vst::SpeakerArrangement arrangement,
      Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
      Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
  // Null when the index is out of range.
  Steinberg::Vst::AudioBus* getAudioInput(Steinberg::int32 index);
  Steinberg::Vst::AudioBus* getAudioOutput(Steinberg::int32 index);

  // IAudioProcessor. The arrangement counts must match the bus counts; each bus then
  // takes the arrangement given for it.
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API
  getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                    Steinberg::Vst::SpeakerArrangement& arrangement) SMTG_OVERRIDE;
  // 32-bit only by default.
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize)
      SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
  // Refuses a sample size canProcessSampleSize refuses; otherwise stores the setup.
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;

  // IProcessContextRequirements: nothing of the host's process context is needed.
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() SMTG_OVERRIDE;

  OBJ_METHODS(AudioEffect, Steinberg::Vst::Component)
  DEFINE_INTERFACES
  DEF_INTERFACE(Steinberg::Vst::IAudioProcessor)
  DEF_INTERFACE(Steinberg::Vst::IProcessContextRequirements)
  END_DEFINE_INTERFACES(Steinberg::Vst::Component)
  REFCOUNT_METHODS(Steinberg::Vst::Component)

 protected:
  Steinberg::Vst::ProcessSetup processSetup;
};

}  // namespace tarnu::vst3
