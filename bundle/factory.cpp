// The module's class factory: the processor and its controller.
#include "controller/tarnu_controller.h"
#include "core/product_identity.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"
#include "processor/plugin_ids.h"
#include "processor/tarnu_processor.h"
#include "vst3/plugin_factory.h"

namespace {

using tarnu::vst3::ClassEntry;
using tarnu::vst3::FactoryInfo;
using tarnu::vst3::PluginFactory;

ClassEntry classEntry(const Steinberg::FUID& uid, const char* category, const char* name,
                      Steinberg::uint32 flags, const char* subCategories,
                      tarnu::vst3::CreateFunction create) {
  ClassEntry entry;
  entry.cid = uid;
  entry.cardinality = Steinberg::PClassInfo::kManyInstances;
  entry.category = category;
  entry.name = name;
  entry.classFlags = flags;
  entry.subCategories = subCategories;
  entry.version = tarnu::product::kVersion;
  entry.sdkVersion = "VST 3.8.1";
  entry.create = create;
  return entry;
}

void registerClasses(PluginFactory& factory) {
  factory.registerClass(classEntry(tarnu::kProcessorUid, kVstAudioEffectClass,
                                   tarnu::product::kName, Steinberg::Vst::kDistributable, "Fx",
                                   &tarnu::TarnuProcessor::createInstance));
  // The controller class: no flags, no subcategories.
  factory.registerClass(classEntry(tarnu::kControllerUid, kVstComponentControllerClass,
                                   tarnu::product::kControllerName, 0, "",
                                   &tarnu::TarnuController::createInstance));
}

FactoryInfo factoryInfo() {
  FactoryInfo info;
  info.vendor = tarnu::product::kVendor;
  info.url = tarnu::product::kVendorUrl;
  info.email = tarnu::product::kVendorEmail;
  info.flags = Steinberg::PFactoryInfo::kUnicode;
  return info;
}

}  // namespace

TARNU_VST3_FACTORY_ENTRY { return tarnu::vst3::sharedFactory(factoryInfo(), &registerClasses); }
