// A loaded VST 3 module, the way Linux hosts load one: dlopen the bundle's binary,
// ModuleEntry, GetPluginFactory, read the factory and class information.
#pragma once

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
    // Releases the factory, calls ModuleExit and unloads. Every instance created from
    // the module must be closed first.
    void close();

    bool isOpen() const { return library != nullptr; }
    const std::string& error() const { return lastError; }
    const std::string& binaryPath() const { return binary; }
    const ModuleFactoryInfo& factoryInfo() const { return info; }
    const std::vector<ModuleClassInfo>& classes() const { return classList; }
    // First class of the category ("Audio Module Class", ...), or null.
    const ModuleClassInfo* findClass(const std::string& category) const;
    Steinberg::IPluginFactory* factory() const { return pluginFactory; }

    // Creates an instance of the class and asks it for T; null with error() on failure.
    template <class T>
    T* create(const Steinberg::FUID& cid) {
        void* obj = nullptr;
        if (!pluginFactory ||
            pluginFactory->createInstance(cid.toTUID(), T::iid.toTUID(), &obj) != Steinberg::kResultOk ||
            !obj) {
            lastError = "the factory could not create the class";
            return nullptr;
        }
        return static_cast<T*>(obj);
    }

private:
    bool fail(const std::string& message);

    void* library = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    std::string binary;
    std::string lastError;
    ModuleFactoryInfo info;
    std::vector<ModuleClassInfo> classList;
};

} // namespace tarnu::host
