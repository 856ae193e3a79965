// The diagnostic bridge of the built bundle, as an outside probe reaches it: plain exported
// symbols, the controller accepted and the processor refused, a page edit reaching the
// processor, and the UI folder found beside the binary.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/scratch_folder.h"
#include "host/module.h"
#include "host/plugin_instance.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace fs = std::filesystem;

using Sink = void (*)(void*, const char*, std::size_t);
using VersionFn = std::int32_t (*)();
using InstallFn = std::int32_t (*)(FUnknown*, Sink, void*);
using DeliverFn = std::int32_t (*)(FUnknown*, const char*, std::size_t);
using TickFn = std::int32_t (*)(FUnknown*);
using UiRootFn = const char* (*)();

// The context must be the vector given to `install`, and that vector has to outlive every delivery
// made through the sink. The text is built from the explicit size, so no terminating zero is
// needed.
void collect(void* context, const char* bytes, std::size_t size) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(bytes, size);
}

template <class Fn>
Fn symbol(void* library, const char* name) {
  // An exported name carries no type, so `Fn` has to match the real signature exactly. A name that
  // isn't exported comes back as null, which callers must check before calling.
  return reinterpret_cast<Fn>(dlsym(library, name));
}

class BridgeBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.open(TARNU_BUNDLE_PATH)) << module.error();
    ASSERT_TRUE(instance.open(module, host)) << instance.error();
    // RTLD_NOLOAD returns a handle only if the binary is already resident, so the symbols come
    // from the same image that created the instance and not from a second copy. It still takes a
    // reference, which `TearDown` gives back.
    library = dlopen(module.binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    version = symbol<VersionFn>(library, "tarnuDiagnosticBridgeAbiVersion");
    install = symbol<InstallFn>(library, "tarnuInstallDiagnosticBridgeSink");
    deliver = symbol<DeliverFn>(library, "tarnuDeliverDiagnosticBridgeMessage");
    tick = symbol<TickFn>(library, "tarnuTickDiagnosticCadence");
    ASSERT_TRUE(version && install && deliver && tick);
  }
  // GoogleTest runs this even when `SetUp` stopped at a failed assertion, so `library` may still
  // be null.
  void TearDown() override {
    if (library) dlclose(library);
  }
  std::int32_t post(FUnknown* object, const std::string& text) {
    return deliver(object, text.data(), text.size());
  }

  // Members are destroyed in reverse order, so the instance goes before the module holding its
  // code, and the host goes last.
  tarnu::host::HostApplication host;
  tarnu::host::Module module;
  tarnu::host::PluginInstance instance;
  void* library = nullptr;
  VersionFn version = nullptr;
  InstallFn install = nullptr;
  DeliverFn deliver = nullptr;
  TickFn tick = nullptr;
};

TEST_F(BridgeBundleTest, ProbeDrivesTheControllerAndNotTheProcessor) {
  EXPECT_EQ(version(), 2);
  std::vector<std::string> received;
  FUnknown* processor = instance.component();
  EXPECT_EQ(install(processor, &collect, &received), 0);
  EXPECT_EQ(post(processor, R"({"type":"tarnu.ready"})"), 0);
  EXPECT_EQ(tick(processor), 0);

  FUnknown* controller = instance.controller();
  ASSERT_EQ(install(controller, &collect, &received), 1);
  EXPECT_EQ(post(controller, R"({"type":"tarnu.ready"})"), 1);
  // The refused processor calls were given the same vector, so a count of one also shows that they
  // delivered nothing.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(
      received[0].rfind(R"({"type":"tarnu.hello","plugin":{"id":"audio.tarnu.brisquelle")", 0), 0u);
  EXPECT_EQ(tick(controller), 1);
}

TEST_F(BridgeBundleTest, PageEditReachesTheProcessorsState) {
  ASSERT_EQ(instance.setBusArrangements(), kResultOk);
  ASSERT_EQ(instance.setupProcessing(48000, 128), kResultOk);
  ASSERT_EQ(instance.setActive(true), kResultOk);
  instance.setProcessing(true);

  ASSERT_EQ(
      post(instance.controller(), R"({"type":"tarnu.setParam","path":"mix.wet","value":0.7})"), 1);
  // The state below is read from the component, not the controller, so the edit has to be carried
  // across before it is saved.
  ASSERT_EQ(instance.flush(), kResultOk);
  std::vector<char> state;
  ASSERT_TRUE(instance.getComponentState(state));
  const std::string saved(state.begin(), state.end());
  EXPECT_NE(saved.find("\"mix.wet\":0.7"), std::string::npos) << saved;
}

// Copies of the binary in bundles of their own, one with a UI folder and one without.
TEST(BridgeBundleUiRoot, NamesTheUiFolderOnlyWhenItExists) {
  const tarnu::test::ScratchFolder folder("tarnu-bridge-ui-root-");
  const fs::path& base = folder.path();
  const fs::path binary = tarnu::host::Module::binaryPathFor(TARNU_BUNDLE_PATH);
  struct Case {
    const char* bundle;
    bool withUi;
  };
  for (const Case c : {Case{"WithUi.vst3", true}, Case{"WithoutUi.vst3", false}}) {
    SCOPED_TRACE(c.bundle);
    const fs::path contents = base / c.bundle / "Contents";
    fs::create_directories(contents / "x86_64-linux");
    if (c.withUi) fs::create_directories(contents / "Resources" / "ui");
    const fs::path copy = contents / "x86_64-linux" / binary.filename();
    // Each copy is a separate file, so it loads as its own image and has to find the folder from
    // its own location.
    fs::copy_file(binary, copy);

    void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto uiRoot = symbol<UiRootFn>(library, "tarnuPluginUiRootForDiagnostics");
    ASSERT_NE(uiRoot, nullptr);
    const std::string expected = c.withUi ? (contents / "Resources" / "ui").string() : "";
    // Comparing with a `std::string` compares characters, not addresses. The returned pointer may
    // refer to memory inside the library, so it is used before `dlclose`.
    EXPECT_EQ(uiRoot(), expected);
    dlclose(library);
  }
}

}  // namespace
