// Class factory of a plug-in module: factory information and a list of registered
// classes, answered through IPluginFactory, IPluginFactory2 and IPluginFactory3.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace tarnu::vst3 {

// Builds one instance of a class; the result carries one reference for the caller.
using CreateFunction = Steinberg::FUnknown* (*)(void* context);

struct FactoryInfo {
  std::string vendor;
  std::string url;
  std::string email;
  Steinberg::int32 flags = Steinberg::PFactoryInfo::kUnicode;
};

struct ClassEntry {
  Steinberg::FUID cid;
  Steinberg::int32 cardinality = Steinberg::PClassInfo::kManyInstances;
  std::string category;  // "Audio Module Class", "Component Controller Class", ...
  std::string name;
  Steinberg::uint32 classFlags = 0;
  std::string subCategories;  // "Fx", "Fx|Delay", or empty
  std::string vendor;         // empty: the factory's vendor applies
  std::string version;
  std::string sdkVersion;
  CreateFunction create = nullptr;
  void* context = nullptr;  // handed to create
};

class PluginFactory : public Steinberg::IPluginFactory3 {
 public:
  explicit PluginFactory(FactoryInfo info);
  virtual ~PluginFactory();

  PluginFactory(const PluginFactory&) = delete;
  PluginFactory& operator=(const PluginFactory&) = delete;

  // False (and nothing registered) without a create function or with a class id
  // that is already registered.
  bool registerClass(const ClassEntry& entry);
  // The host context given through setHostContext, or null.
  Steinberg::FUnknown* hostContext() const { return host; }

  // IPluginFactory
  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) SMTG_OVERRIDE;
  Steinberg::int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index,
                                             Steinberg::PClassInfo* info) SMTG_OVERRIDE;
  // Creates the class and asks the new object for the interface; the creation's own
  // reference is dropped, so the caller holds the only one.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid,
                                               Steinberg::FIDString interfaceId,
                                               void** obj) SMTG_OVERRIDE;
  // IPluginFactory2
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index,
                                              Steinberg::PClassInfo2* info) SMTG_OVERRIDE;
  // IPluginFactory3
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                    Steinberg::PClassInfoW* info) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) SMTG_OVERRIDE;

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                               void** obj) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE;

 private:
  const ClassEntry* entryAt(Steinberg::int32 index) const;

  FactoryInfo info;
  std::vector<ClassEntry> classes;
  Steinberg::FUnknown* host = nullptr;
  std::atomic<Steinberg::uint32> refCount{1};
};

// The module's one factory: returned with one more reference while it is alive, else
// built with `info`, filled by `registerClasses` and returned holding its first
// reference. Once the host releases it completely the next call builds a fresh one.
Steinberg::IPluginFactory* sharedFactory(const FactoryInfo& info,
                                         void (*registerClasses)(PluginFactory& factory));

}  // namespace tarnu::vst3

// Marks the plug-in's GetPluginFactory definition as an exported C entry:
//   TARNU_VST3_FACTORY_ENTRY { return tarnu::vst3::sharedFactory(kInfo, &registerAll); }
#define TARNU_VST3_FACTORY_ENTRY \
  extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
