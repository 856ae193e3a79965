// The diagnostic-bridge functions driving a controller: version, sink, delivery and the cadence
// tick, and their refusal of anything that is not this plug-in's controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/diagnostic_bridge.h"
#include "controller_rig.h"

namespace lookalike {

// Another plug-in's controller that happens to carry the same class name.
class TarnuController : public Steinberg::Vst::EditController {
 public:
  // The SDK macro answers type queries by comparing class-name strings, so this class passes a
  // check for "TarnuController" despite being unrelated.
  OBJ_METHODS(TarnuController, EditController)
};

}  // namespace lookalike

namespace {

using namespace controller_test;

struct Probe {
  std::vector<std::string> received;
  // Static, because the bridge takes a plain function pointer; the probe itself travels as the
  // context.
  static void sink(void* context, const char* bytes, std::size_t size) {
    static_cast<Probe*>(context)->received.emplace_back(bytes, size);
  }
};

std::int32_t deliver(FUnknown* object, const std::string& text) {
  return tarnuDeliverDiagnosticBridgeMessage(object, text.data(), text.size());
}

TEST(DiagnosticBridge, ReportsVersion2) { EXPECT_EQ(tarnuDiagnosticBridgeAbiVersion(), 2); }

TEST(DiagnosticBridge, InstalledSinkGetsEachMessageWithItsExactLength) {
  Rig rig;
  rig.open();
  rig.ctl->handleBridgeMessage("{\"type\":\"tarnu.ready\"}", 22);
  ASSERT_EQ(rig.page.size(), 1u);
  const std::string viaPage = rig.page[0];

  Probe probe;
  // Any of the controller's interfaces will do.
  FUnknown* asMidiMapping = static_cast<IMidiMapping*>(rig.ctl.get());
  // This interface pointer and the `IEditController` one below address different bases of one
  // object, so the bridge has to query for the controller instead of casting the pointer it is
  // given.
  ASSERT_EQ(tarnuInstallDiagnosticBridgeSink(asMidiMapping, &Probe::sink, &probe), 1);
  FUnknown* asEdit = static_cast<IEditController*>(rig.ctl.get());
  EXPECT_EQ(deliver(asEdit, R"({"type":"tarnu.ready"})"), 1);
  ASSERT_EQ(probe.received.size(), 1u);
  EXPECT_EQ(probe.received[0], viaPage);
  EXPECT_EQ(rig.page.size(), 1u);  // the page's sink was replaced

  // A null sink is accepted and removes the current one without bringing back the page's. Later
  // messages are still taken, but their replies go nowhere.
  ASSERT_EQ(tarnuInstallDiagnosticBridgeSink(asEdit, nullptr, &probe), 1);
  EXPECT_EQ(deliver(asEdit, R"({"type":"tarnu.ready"})"), 1);
  EXPECT_EQ(probe.received.size(), 1u);
  EXPECT_EQ(rig.page.size(), 1u);
  EXPECT_TRUE(rig.ctl->hasSentHello());
}

TEST(DiagnosticBridge, DeliveryRefusesNullDataAndTakesMalformedText) {
  Rig rig;
  rig.open();
  FUnknown* object = static_cast<IEditController*>(rig.ctl.get());
  EXPECT_EQ(tarnuDeliverDiagnosticBridgeMessage(object, nullptr, 5), 0);
  testing::internal::CaptureStderr();
  // A result of 1 means that the text was handed to the controller, not that it parsed.
  EXPECT_EQ(deliver(object, "abc"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarnu-plugin-shell: malformed bridge message (3 bytes)\n");
  // Bytes past the given count are never read.
  const char padded[] = "{\"type\":\"tarnu.getState\"}garbage";
  // The JSON object is exactly 25 bytes long. Reading on into "garbage" would make the message
  // malformed, and no state save would be logged.
  EXPECT_EQ(tarnuDeliverDiagnosticBridgeMessage(object, padded, 25), 1);
  EXPECT_EQ(rig.newest().kind, tarnu::DiagnosticLifecycleKind::StateSaved);
}

TEST(DiagnosticBridge, TickRunsOneCadenceTick) {
  Rig rig;
  rig.open();
  rig.peer.messages.clear();
  EXPECT_EQ(tarnuTickDiagnosticCadence(static_cast<IEditController*>(rig.ctl.get())), 1);
  ASSERT_EQ(rig.peer.messages.size(), 2u);
  EXPECT_EQ(rig.peer.messages[0].id, "tarnu.diag.transportPoll");
  // With no subscription asking for a reset, the tick's poll carries 0. The poll goes out before
  // the drain.
  EXPECT_EQ(rig.peer.messages[0].reset, 0);
  EXPECT_EQ(rig.peer.messages[1].id, "tarnu.diag.feedDrain");
}

TEST(DiagnosticBridge, EveryFunctionRefusesObjectsThatAreNotThisController) {
  tarnu::host::HostApplication host;
  IPtr<EditController> plain = owned(new EditController);
  IPtr<lookalike::TarnuController> namesake = owned(new lookalike::TarnuController);
  // Confirms that the namesake would pass a check by name, so its refusal below shows that the
  // bridge tests more than the class name.
  ASSERT_TRUE(namesake->isTypeOf("TarnuController", false));
  // The objects come steadily closer to the real controller: null, a host object, a bare SDK
  // controller, then one with the same class name.
  FUnknown* const objects[] = {
      nullptr,
      static_cast<IHostApplication*>(&host),
      static_cast<IEditController*>(plain.get()),
      static_cast<IEditController*>(namesake.get()),
  };
  Probe probe;
  for (FUnknown* object : objects) {
    EXPECT_EQ(tarnuInstallDiagnosticBridgeSink(object, &Probe::sink, &probe), 0);
    EXPECT_EQ(deliver(object, R"({"type":"tarnu.ready"})"), 0);
    EXPECT_EQ(tarnuTickDiagnosticCadence(object), 0);
  }
  EXPECT_TRUE(probe.received.empty());
}

TEST(DiagnosticBridge, UiRootIsEmptyOutsideABundle) {
  // Outside a bundle the answer is an empty string and not null, so callers can use it as text
  // without a check.
  EXPECT_STREQ(tarnuPluginUiRootForDiagnostics(), "");
}

}  // namespace
