// Module loading and class enumeration.
#include "module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "pluginterfaces/base/ustring.h"

namespace tarnu::host {

using namespace Steinberg;

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string fixedText(const char8* text, size_t size) {
  size_t n = 0;
  while (n < size && text[n]) ++n;
  return std::string(text, n);
}

template <size_t N>
std::string wideText(const char16 (&text)[N]) {
  char ascii[N + 1] = {};
  UString(const_cast<char16*>(text), static_cast<int32>(N)).toAscii(ascii, static_cast<int32>(N));
  ascii[N] = 0;
  return ascii;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

class LoadedLibrary {
 public:
  explicit LoadedLibrary(void* dlHandle) : handle(dlHandle) {}
  ~LoadedLibrary() {
    if (factory) factory->release();
    if (entered) {
      using ExitFn = bool (*)();
      if (auto exitFn = reinterpret_cast<ExitFn>(dlsym(handle, "ModuleExit"))) exitFn();
    }
    dlclose(handle);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  void* handle;
  bool entered = false;
  IPluginFactory* factory = nullptr;
};

std::string Module::binaryPathFor(const std::string& bundlePath) {
  if (endsWith(bundlePath, ".so")) return bundlePath;
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  if (!endsWith(bundle, ".vst3")) return std::string();
  const size_t slash = bundle.find_last_of('/');
  const std::string leaf = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const std::string name = leaf.substr(0, leaf.size() - 5);
  return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

bool Module::fail(const std::string& message) {
  lastError = message;
  close();
  return false;
}

bool Module::open(const std::string& bundlePath) {
  close();
  lastError.clear();
  binary = binaryPathFor(bundlePath);
  if (binary.empty()) return fail("not a .vst3 bundle or .so binary: " + bundlePath);
  if (!isFile(binary)) return fail("no module binary at " + binary);

  void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return fail("cannot load " + binary + ": " + (why ? why : "unknown error"));
  }
  library = std::make_shared<LoadedLibrary>(handle);
  using EntryFn = bool (*)(void*);
  using FactoryFn = IPluginFactory*(PLUGIN_API*)();
  auto entry = reinterpret_cast<EntryFn>(dlsym(handle, "ModuleEntry"));
  if (!entry) return fail("module has no ModuleEntry: " + binary);
  if (!dlsym(handle, "ModuleExit")) return fail("module has no ModuleExit: " + binary);
  if (!entry(handle)) return fail("ModuleEntry refused: " + binary);
  library->entered = true;
  auto getFactory = reinterpret_cast<FactoryFn>(dlsym(handle, "GetPluginFactory"));
  if (!getFactory) return fail("module has no GetPluginFactory: " + binary);
  library->factory = getFactory();
  if (!library->factory) return fail("GetPluginFactory returned no factory: " + binary);
  IPluginFactory* pluginFactory = library->factory;

  PFactoryInfo factoryInfo;
  if (pluginFactory->getFactoryInfo(&factoryInfo) == kResultOk) {
    info.vendor = fixedText(factoryInfo.vendor, sizeof(factoryInfo.vendor));
    info.url = fixedText(factoryInfo.url, sizeof(factoryInfo.url));
    info.email = fixedText(factoryInfo.email, sizeof(factoryInfo.email));
    info.flags = factoryInfo.flags;
  }

  IPluginFactory2* factory2 = nullptr;
  IPluginFactory3* factory3 = nullptr;
  pluginFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
  pluginFactory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3));
  const int32 count = pluginFactory->countClasses();
  for (int32 i = 0; i < count; ++i) {
    ModuleClassInfo entryInfo;
    PClassInfoW w;
    PClassInfo2 two;
    PClassInfo one;
    if (factory3 && factory3->getClassInfoUnicode(i, &w) == kResultOk) {
      entryInfo.cid = FUID::fromTUID(w.cid);
      entryInfo.cardinality = w.cardinality;
      entryInfo.category = fixedText(w.category, sizeof(w.category));
      entryInfo.name = wideText(w.name);
      entryInfo.classFlags = w.classFlags;
      entryInfo.subCategories = fixedText(w.subCategories, sizeof(w.subCategories));
      entryInfo.vendor = wideText(w.vendor);
      entryInfo.version = wideText(w.version);
      entryInfo.sdkVersion = wideText(w.sdkVersion);
    } else if (factory2 && factory2->getClassInfo2(i, &two) == kResultOk) {
      entryInfo.cid = FUID::fromTUID(two.cid);
      entryInfo.cardinality = two.cardinality;
      entryInfo.category = fixedText(two.category, sizeof(two.category));
      entryInfo.name = fixedText(two.name, sizeof(two.name));
      entryInfo.classFlags = two.classFlags;
      entryInfo.subCategories = fixedText(two.subCategories, sizeof(two.subCategories));
      entryInfo.vendor = fixedText(two.vendor, sizeof(two.vendor));
      entryInfo.version = fixedText(two.version, sizeof(two.version));
      entryInfo.sdkVersion = fixedText(two.sdkVersion, sizeof(two.sdkVersion));
    } else if (pluginFactory->getClassInfo(i, &one) == kResultOk) {
      entryInfo.cid = FUID::fromTUID(one.cid);
      entryInfo.cardinality = one.cardinality;
      entryInfo.category = fixedText(one.category, sizeof(one.category));
      entryInfo.name = fixedText(one.name, sizeof(one.name));
    } else {
      continue;
    }
    classList.push_back(entryInfo);
  }
  if (factory3) factory3->release();
  if (factory2) factory2->release();
  return true;
}

void Module::close() {
  library.reset();
  classList.clear();
  info = ModuleFactoryInfo();
}

IPluginFactory* Module::factory() const { return library ? library->factory : nullptr; }

void* Module::createRaw(const FUID& cid, const FUID& iid) {
  void* obj = nullptr;
  IPluginFactory* pluginFactory = factory();
  if (!pluginFactory ||
      pluginFactory->createInstance(cid.toTUID(), iid.toTUID(), &obj) != kResultOk || !obj) {
    lastError = "the factory could not create the class";
    return nullptr;
  }
  return obj;
}

const ModuleClassInfo* Module::findClass(const std::string& category) const {
  for (const ModuleClassInfo& entry : classList)
    if (entry.category == category) return &entry;
  return nullptr;
}

}  // namespace tarnu::host
