// A loaded VST 3 module, the way Linux hosts load one: dlopen the bundle's binary,
// ModuleEntry, GetPluginFactory, read the factory and class information.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace tarnu::host {

struct ModuleFactoryInfo {
  std::string vendor;
  std::string url;
  std::string email;
  Steinberg::int32 flags = 0;
};

struct ModuleClassInfo {
  Steinberg::FUID cid;
  Steinberg::int32 cardinality = 0;
  std::string category;
  std::string name;
  Steinberg::uint32 classFlags = 0;  // from IPluginFactory2, else 0
  std::string subCategories;         // from IPluginFactory2, else empty
  std::string vendor;
  std::string version;
  std::string sdkVersion;
};

// The loaded library and its factory; the last holder to let go releases the factory,
// calls ModuleExit and unloads. Instances hold it too, so closing a module before its
// instances never pulls their code away.
class LoadedLibrary;

class Module {
 public:
  Module() = default;
  ~Module() { close(); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Path of the binary inside a bundle: <b>.vst3/Contents/x86_64-linux/<b>.so. A path
  // ending in ".so" is taken as the binary itself.
  static std::string binaryPathFor(const std::string& bundlePath);

  // False with error() set when the path, the binary, an entry point or the factory
  // is missing or refuses; nothing stays loaded then.
  bool open(const std::string& bundlePath);
  // Lets go of the library: released, exited and unloaded at once, or when the last
  // instance created from it closes.
  void close();

  bool isOpen() const { return library != nullptr; }
  std::shared_ptr<LoadedLibrary> loadedLibrary() const { return library; }
  const std::string& error() const { return lastError; }
  const std::string& binaryPath() const { return binary; }
  const ModuleFactoryInfo& factoryInfo() const { return info; }
  const std::vector<ModuleClassInfo>& classes() const { return classList; }
  // First class of the category ("Audio Module Class", ...), or null.
  const ModuleClassInfo* findClass(const std::string& category) const;
  Steinberg::IPluginFactory* factory() const;

  // Creates an instance of the class and asks it for T; null with error() on failure.
  template <class T>
  T* create(const Steinberg::FUID& cid) {
    return static_cast<T*>(createRaw(cid, T::iid));
  }

 private:
  bool fail(const std::string& message);
  void* createRaw(const Steinberg::FUID& cid, const Steinberg::FUID& iid);

  std::shared_ptr<LoadedLibrary> library;
  std::string binary;
  std::string lastError;
  ModuleFactoryInfo info;
  std::vector<ModuleClassInfo> classList;
};

}  // namespace tarnu::host
