// Loading bundles: the test gain bundle's factory and classes, and clear errors for
// bundles that are missing or broken.
#include "host/module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;

namespace {

TEST(Module, BinaryPathFollowsTheBundleLayout) {
  EXPECT_EQ(tarnu::host::Module::binaryPathFor("/p/Brisquelle.vst3"),
            "/p/Brisquelle.vst3/Contents/x86_64-linux/Brisquelle.so");
  EXPECT_EQ(tarnu::host::Module::binaryPathFor("/p/Brisquelle.vst3/"),
            "/p/Brisquelle.vst3/Contents/x86_64-linux/Brisquelle.so");
  EXPECT_EQ(tarnu::host::Module::binaryPathFor("/p/x.so"), "/p/x.so");
  EXPECT_EQ(tarnu::host::Module::binaryPathFor("/p/folder"), "");
}

TEST(Module, ReadsFactoryAndClassesOfTheTestBundle) {
  tarnu::host::Module module;
  ASSERT_TRUE(module.open(TARNU_TEST_GAIN_BUNDLE)) << module.error();
  EXPECT_EQ(module.factoryInfo().vendor, "Tarnu Test");
  EXPECT_EQ(module.factoryInfo().url, "https://tarnu.example/test");
  EXPECT_EQ(module.factoryInfo().email, "test@tarnu.example");
  EXPECT_EQ(module.factoryInfo().flags, PFactoryInfo::kUnicode);
  ASSERT_EQ(module.classes().size(), 2u);

  const tarnu::host::ModuleClassInfo* processor = module.findClass(kVstAudioEffectClass);
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(processor->name, "Tarnu Test Gain");
  EXPECT_EQ(processor->subCategories, "Fx");
  EXPECT_EQ(processor->classFlags, static_cast<uint32>(Vst::kDistributable));
  EXPECT_EQ(processor->version, "1.2.3");
  EXPECT_EQ(processor->sdkVersion, "VST 3.8.1");
  EXPECT_EQ(processor->cardinality, PClassInfo::kManyInstances);

  const tarnu::host::ModuleClassInfo* controller = module.findClass(kVstComponentControllerClass);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->name, "Tarnu Test Gain Controller");
  EXPECT_EQ(controller->subCategories, "");
  EXPECT_NE(controller->cid, processor->cid);

  // Closing releases everything; the same bundle loads again afterwards.
  module.close();
  EXPECT_FALSE(module.isOpen());
  EXPECT_TRUE(module.classes().empty());
  ASSERT_TRUE(module.open(TARNU_TEST_GAIN_BUNDLE)) << module.error();
  EXPECT_EQ(module.classes().size(), 2u);
}

struct BrokenBundles : ::testing::Test {
  std::string root;
  void SetUp() override {
    char pattern[] = "/tmp/tarnu-host-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
  // Makes <root>/<name>.vst3 with `binary` as its .so; "" leaves the binary out.
  std::string bundle(const std::string& name, const std::string& binaryContent,
                     const std::string& linkTo = "") {
    const std::string dir = root + "/" + name + ".vst3/Contents/x86_64-linux";
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string so = dir + "/" + name + ".so";
    if (!linkTo.empty())
      std::system(("ln -s '" + linkTo + "' '" + so + "'").c_str());
    else if (!binaryContent.empty())
      std::ofstream(so) << binaryContent;
    return root + "/" + name + ".vst3";
  }
};

TEST_F(BrokenBundles, FailWithAClearErrorAndLeaveNothingLoaded) {
  const struct {
    std::string path;
    const char* errorPart;
  } cases[] = {
      {root + "/Missing.vst3", "no module binary"},
      {root, "not a .vst3 bundle"},
      {bundle("Empty", ""), "no module binary"},
      {bundle("Garbage", "this is not an ELF file"), "cannot load"},
      {root + "/plain.so", "no module binary"},
      {bundle("NoEntry", "", TARNU_TEST_NO_ENTRY_SO), "no ModuleEntry"},
      {bundle("NoFactory", "", TARNU_TEST_ENTRY_ONLY_SO), "no GetPluginFactory"},
  };
  for (const auto& c : cases) {
    tarnu::host::Module module;
    EXPECT_FALSE(module.open(c.path)) << c.path;
    EXPECT_NE(module.error().find(c.errorPart), std::string::npos)
        << c.path << ": " << module.error();
    EXPECT_FALSE(module.isOpen());
    EXPECT_EQ(module.factory(), nullptr);
  }
}

}  // namespace
