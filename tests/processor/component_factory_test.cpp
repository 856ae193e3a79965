// The module as a host first meets it: its factory, its classes and the symbols it exports.
#include <dlfcn.h>

#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "component_rig.h"

using namespace component_test;

TEST(ComponentFactory, NamesTheVendorAndRegistersTheProcessor) {
  tarnu::host::Module module;
  ASSERT_TRUE(module.open(TARNU_BUNDLE_PATH)) << module.error();
  EXPECT_EQ(module.factoryInfo().vendor, "Tarnu Audio");
  EXPECT_EQ(module.factoryInfo().flags, PFactoryInfo::kUnicode);

  const tarnu::host::ModuleClassInfo* processor = module.findClass("Audio Module Class");
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(processor->name, "Brisquelle");
  EXPECT_EQ(processor->subCategories, "Fx");
  EXPECT_EQ(processor->classFlags, uint32(kDistributable));
  EXPECT_EQ(processor->cardinality, PClassInfo::kManyInstances);
  EXPECT_EQ(processor->version, "0.0.0");
  EXPECT_EQ(processor->sdkVersion, "VST 3.8.1");

  // The processor names the controller class; when that class is registered it is this one.
  IComponent* component = module.create<IComponent>(processor->cid);
  ASSERT_NE(component, nullptr);
  TUID controllerId{};
  ASSERT_EQ(component->getControllerClassId(controllerId), kResultOk);
  EXPECT_FALSE(FUID::fromTUID(controllerId) == processor->cid);
  if (const tarnu::host::ModuleClassInfo* controller =
          module.findClass("Component Controller Class")) {
    EXPECT_TRUE(FUID::fromTUID(controllerId) == controller->cid);
    EXPECT_EQ(controller->name, "Brisquelle Controller");
  }
  component->release();
}

TEST(ComponentFactory, SecondCallReturnsTheSameFactoryWithOneMoreReference) {
  void* lib =
      dlopen(tarnu::host::Module::binaryPathFor(TARNU_BUNDLE_PATH).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using GetFactory = IPluginFactory* (*)();
  auto get = reinterpret_cast<GetFactory>(dlsym(lib, "GetPluginFactory"));
  ASSERT_NE(get, nullptr);
  IPluginFactory* first = get();
  IPluginFactory* second = get();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->release(), 1u);  // the second call's reference was the only extra one
  first->release();
  dlclose(lib);
}

// Every dynamic symbol the module defines must be one a host or the test probe asks for.
TEST(ComponentFactory, ExportsOnlyEntriesFactoryKernelAndTarnuFunctions) {
  std::string command =
      "nm -D --defined-only " + tarnu::host::Module::binaryPathFor(TARNU_BUNDLE_PATH);
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const std::regex allowed(
      "(ModuleEntry|ModuleExit|bundleEntry|bundleExit|GetPluginFactory|"
      "zkpr_audio_tarnu_brisquelle_[0-9a-f]{12}_[a-z_]+|tarnu[A-Z][A-Za-z]*|"
      // the editor helpers that take class types, with type-encoded names
      "_Z[0-9]+tarnu[A-Z][A-Za-z]*(B5cxx11)?[A-Za-z0-9_]*)");
  char line[1024];
  int kernelEntries = 0, total = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    char type = 0;
    char name[900] = {};
    if (std::sscanf(line, "%*s %c %899s", &type, name) != 2) continue;
    if (type == 'A')  // version-script nodes, not code
      continue;
    ++total;
    EXPECT_TRUE(std::regex_match(name, allowed)) << "unexpected export " << name;
    if (std::string(name).rfind("zkpr_", 0) == 0) ++kernelEntries;
  }
  pclose(pipe);
  EXPECT_EQ(kernelEntries, 11);
  EXPECT_GE(total, 16);
}
