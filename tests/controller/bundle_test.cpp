// The built bundle as a host sees it: the factory's controller class, processor and controller
// joined through their connection points, and state and CC maps crossing between the two.
#include <gtest/gtest.h>

#include <string>

#include "host/module.h"
#include "host/plugin_instance.h"
#include "params/parameter_table.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.open(TARNU_BUNDLE_PATH)) << module.error();
    ASSERT_TRUE(instance.open(module, host)) << instance.error();
  }
  tarnu::host::HostApplication host;
  tarnu::host::Module module;
  tarnu::host::PluginInstance instance;
};

TEST_F(BundleTest, FactoryRegistersTheControllerTheProcessorNames) {
  const tarnu::host::ModuleClassInfo* controller = module.findClass(kVstComponentControllerClass);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->name, "Brisquelle Controller");
  EXPECT_EQ(controller->classFlags, 0u);
  EXPECT_EQ(controller->subCategories, "");
  EXPECT_EQ(controller->version, "0.0.0");
  EXPECT_EQ(controller->sdkVersion, "VST 3.8.1");
  EXPECT_EQ(module.classes().size(), 2u);
  EXPECT_EQ(module.classes()[0].name, "Brisquelle");

  TUID named = {};
  ASSERT_EQ(instance.component()->getControllerClassId(named), kResultOk);
  EXPECT_EQ(FUID::fromTUID(named), controller->cid);
  EXPECT_TRUE(instance.connected());
  EXPECT_EQ(instance.controller()->getParameterCount(), 26);

  const auto lists = instance.programLists();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].name, "Factory Presets");
  ASSERT_EQ(lists[0].programs.size(), 7u);
  EXPECT_EQ(lists[0].programs[6], "Full Chain");
}

TEST_F(BundleTest, ComponentStateRestoresOnBothSides) {
  const std::string doc = R"({"params":{"mix.wet":0.25}})";
  ASSERT_TRUE(instance.setComponentState(std::vector<char>(doc.begin(), doc.end())));
  EXPECT_EQ(instance.controller()->getParamNormalized(13), 0.25);
  std::vector<char> state;
  ASSERT_TRUE(instance.getComponentState(state));
  EXPECT_NE(text(state).find("\"mix.wet\":0.25"), std::string::npos);
}

TEST_F(BundleTest, ControllerStateCarriesTheCcMapToTheProcessorAndTheHost) {
  const std::string doc = R"({"ccMap":{"version":1,"bindings":[{"cc":11,"path":"master.level"}]}})";
  ASSERT_TRUE(instance.setControllerState(std::vector<char>(doc.begin(), doc.end())));

  IMidiMapping* midi = nullptr;
  ASSERT_EQ(
      instance.controller()->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&midi)),
      kResultOk);
  ParamID id = 0;
  EXPECT_EQ(midi->getMidiControllerAssignment(0, 0, 11, id), kResultTrue);
  EXPECT_EQ(id, 15u);
  midi->release();

  std::vector<char> saved;
  ASSERT_TRUE(instance.getControllerState(saved));
  EXPECT_EQ(text(saved).rfind("{\"ccMap\":", 0), 0u);
  // The processor took the map through its peer message and saves it with its state.
  std::vector<char> component;
  ASSERT_TRUE(instance.getComponentState(component));
  EXPECT_NE(text(component).find("\"master.level\""), std::string::npos);
}

}  // namespace
