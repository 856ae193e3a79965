// Module factory of the test gain plug-in: one processor class and its controller.
#include "gain_controller.h"
#include "gain_ids.h"
#include "gain_processor.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3/plugin_factory.h"

namespace {

void registerGainClasses(tarnu::vst3::PluginFactory& factory) {
  tarnu::vst3::ClassEntry processor;
  processor.cid = gain::kProcessorUid;
  processor.category = kVstAudioEffectClass;
  processor.name = "Tarnu Test Gain";
  processor.classFlags = Steinberg::Vst::kDistributable;
  processor.subCategories = "Fx";
  processor.version = "1.2.3";
  processor.sdkVersion = kVstVersionString;
  processor.create = &gain::GainProcessor::createInstance;
  factory.registerClass(processor);

  tarnu::vst3::ClassEntry controller;
  controller.cid = gain::kControllerUid;
  controller.category = kVstComponentControllerClass;
  controller.name = "Tarnu Test Gain Controller";
  controller.version = "1.2.3";
  controller.sdkVersion = kVstVersionString;
  controller.create = &gain::GainController::createInstance;
  factory.registerClass(controller);
}

}  // namespace

TARNU_VST3_FACTORY_ENTRY {
  static const tarnu::vst3::FactoryInfo info{"Tarnu Test", "https://tarnu.example/test",
                                             "test@tarnu.example",
                                             Steinberg::PFactoryInfo::kUnicode};
  return tarnu::vst3::sharedFactory(info, &registerGainClasses);
}

// Visibility probes for the export list: the first matches an extra export pattern and
// must be exported, the second is visible to the compiler but on no list.
extern "C" SMTG_EXPORT_SYMBOL int tarnuTestGainProbe() { return 1; }
extern "C" SMTG_EXPORT_SYMBOL int unlistedVisibleProbe() { return 2; }
