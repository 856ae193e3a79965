// Class factory: class lookup, class information in the three formats, instance creation.
#include "plugin_factory.h"

#include <cstring>
#include <mutex>

#include "pluginterfaces/base/ustring.h"

namespace tarnu::vst3 {

using namespace Steinberg;

namespace {

// Copies text into a fixed char8 or char16 field, always NUL-terminated, cut to fit.
template <size_t N>
void copyText(char8 (&dst)[N], const std::string& src) {
  const size_t n = src.size() < N - 1 ? src.size() : N - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

template <size_t N>
void copyText(char16 (&dst)[N], const std::string& src) {
  UString(dst, static_cast<int32>(N)).fromAscii(src.c_str());
  dst[N - 1] = 0;
}

// The fields every class-information format holds; text goes in each format's own width.
template <class Info>
void fillClassInfo(const ClassEntry& entry, Info& out) {
  out = {};
  entry.cid.toTUID(out.cid);
  out.cardinality = entry.cardinality;
  copyText(out.category, entry.category);
  copyText(out.name, entry.name);
}

// The fields the second and Unicode formats add.
template <class Info>
void fillClassInfo2(const ClassEntry& entry, Info& out) {
  fillClassInfo(entry, out);
  out.classFlags = entry.classFlags;
  copyText(out.subCategories, entry.subCategories);
  copyText(out.vendor, entry.vendor);
  copyText(out.version, entry.version);
  copyText(out.sdkVersion, entry.sdkVersion);
}

std::mutex gFactoryMutex;
PluginFactory* gFactory = nullptr;

}  // namespace

PluginFactory::PluginFactory(FactoryInfo factoryInfo) : info(std::move(factoryInfo)) {}

PluginFactory::~PluginFactory() {
  if (host) host->release();
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  if (gFactory == this) gFactory = nullptr;
}

bool PluginFactory::registerClass(const ClassEntry& entry) {
  if (!entry.create) return false;
  for (const ClassEntry& existing : classes)
    if (existing.cid == entry.cid) return false;
  classes.push_back(entry);
  return true;
}

const ClassEntry* PluginFactory::entryAt(int32 index) const {
  if (index < 0 || static_cast<size_t>(index) >= classes.size()) return nullptr;
  return &classes[static_cast<size_t>(index)];
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* out) {
  if (!out) return kInvalidArgument;
  *out = {};
  copyText(out->vendor, info.vendor);
  copyText(out->url, info.url);
  copyText(out->email, info.email);
  out->flags = info.flags;
  return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses() { return static_cast<int32>(classes.size()); }

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* out) {
  const ClassEntry* entry = entryAt(index);
  if (!out || !entry) return kInvalidArgument;
  fillClassInfo(*entry, *out);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* out) {
  const ClassEntry* entry = entryAt(index);
  if (!out || !entry) return kInvalidArgument;
  fillClassInfo2(*entry, *out);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* out) {
  const ClassEntry* entry = entryAt(index);
  if (!out || !entry) return kInvalidArgument;
  fillClassInfo2(*entry, *out);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString interfaceId,
                                                 void** obj) try {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !interfaceId) return kInvalidArgument;
  for (const ClassEntry& entry : classes) {
    if (std::memcmp(entry.cid.toTUID(), cid, sizeof(TUID)) != 0) continue;
    FUnknown* instance = entry.create(entry.context);
    if (!instance) return kOutOfMemory;
    const tresult result = instance->queryInterface(interfaceId, obj);
    instance->release();
    if (result != kResultOk) {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kResultFalse;
} catch (...) {
  // A class whose constructor ran out of memory.
  *obj = nullptr;
  return kOutOfMemory;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* context) {
  if (context) context->addRef();
  if (host) host->release();
  host = context;
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID queried, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queried, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(queried, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(queried, IPluginFactory2::iid) ||
      FUnknownPrivate::iidEqual(queried, IPluginFactory3::iid)) {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef() { return ++refCount; }

uint32 PLUGIN_API PluginFactory::release() {
  const uint32 left = --refCount;
  if (left == 0) delete this;
  return left;
}

IPluginFactory* sharedFactory(const FactoryInfo& info,
                              void (*registerClasses)(PluginFactory& factory)) try {
  // Held while building, so two first calls at once still make one factory.
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  if (gFactory) {
    gFactory->addRef();
    return gFactory;
  }
  gFactory = new PluginFactory(info);
  if (registerClasses) registerClasses(*gFactory);
  return gFactory;
} catch (...) {
  return nullptr;
}

}  // namespace tarnu::vst3
