// State streams of both components of the built bundle, as hosts' streams behave: reads and
// writes that move fewer bytes than asked, a medium that fills up, and a state too large to be
// ours. Both sides read, write and refuse alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/module.h"
#include "host/plugin_instance.h"
#include "pluginterfaces/base/ibstream.h"
#include "public.sdk/source/common/memorystream.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Hands out at most `readPiece` bytes per read and takes at most `writePiece` per write; after
// `writeRoom` bytes every write fails.
class PieceStream : public IBStream {
 public:
  PieceStream(std::string text, int32 readBytes, int32 writeBytes = 4096,
              std::size_t room = SIZE_MAX)
      : data(std::move(text)), readPiece(readBytes), writePiece(writeBytes), writeRoom(room) {}

  std::string data;

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    const auto n = static_cast<int32>(
        std::min<std::size_t>(std::min(numBytes, readPiece), data.size() - position));
    std::memcpy(buffer, data.data() + position, static_cast<std::size_t>(n));
    position += static_cast<std::size_t>(n);
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (data.size() >= writeRoom) return kResultFalse;
    const auto n = static_cast<int32>(
        std::min<std::size_t>(std::min(numBytes, writePiece), writeRoom - data.size()));
    data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (numBytesWritten) *numBytesWritten = n;
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult PLUGIN_API tell(int64*) override { return kNotImplemented; }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

 private:
  std::size_t position = 0;
  int32 readPiece, writePiece;
  std::size_t writeRoom;
};

// 200 pad overrides make either document longer than one 4096-byte read.
std::string pads() {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += std::string(i ? "," : "") + "\"pad-" + std::to_string(i) + "\":{\"gain\":0.5}";
  return "\"sampler\":{\"v\":1,\"pads\":{" + text + "}}";
}
const std::string kComponentState =
    "{\"params\":{\"mix.wet\":0.125},\"variation\":3," + pads() + "}";
const std::string kControllerState =
    "{\"ccMap\":{\"version\":1,\"bindings\":[{\"cc\":74,\"path\":\"mix.wet\"}]}," + pads() + "}";

class BundleStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.open(TARNU_BUNDLE_PATH)) << module.error();
    ASSERT_TRUE(instance.open(module, host)) << instance.error();
  }
  IComponent* processor() { return instance.component(); }
  IEditController* controller() { return instance.controller(); }

  // Each side's state as one whole write takes it.
  std::string whole(bool ofController) {
    MemoryStream stream;
    EXPECT_EQ(ofController ? controller()->getState(&stream) : processor()->getState(&stream),
              kResultOk);
    return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
  }

  tarnu::host::HostApplication host;
  tarnu::host::Module module;
  tarnu::host::PluginInstance instance;
};

TEST_F(BundleStreams, ShortReadsRestoreTheWholeStateOnBothSides) {
  ASSERT_GT(kComponentState.size(), 4096u);
  ASSERT_GT(kControllerState.size(), 4096u);
  for (int32 piece : {1, 100, 4096}) {
    SCOPED_TRACE(piece);
    instance.close();
    ASSERT_TRUE(instance.open(module, host));
    PieceStream forProcessor(kComponentState, piece), forController(kComponentState, piece);
    ASSERT_EQ(processor()->setState(&forProcessor), kResultOk);
    ASSERT_EQ(controller()->setComponentState(&forController), kResultOk);
    EXPECT_NE(whole(false).find("\"pad-199\":{\"gain\":0.5}"), std::string::npos);
    EXPECT_EQ(controller()->getParamNormalized(13), 0.125);

    PieceStream own(kControllerState, piece);
    ASSERT_EQ(controller()->setState(&own), kResultOk);
    const std::string saved = whole(true);
    EXPECT_EQ(saved.rfind("{\"ccMap\":", 0), 0u) << saved;
    EXPECT_NE(saved.find("\"pad-199\":{\"gain\":0.5}"), std::string::npos);
  }
}

TEST_F(BundleStreams, ShortWritesAreCompletedAndAFullMediumIsAFailure) {
  PieceStream component(kComponentState, 4096), controllerState(kControllerState, 4096);
  ASSERT_EQ(processor()->setState(&component), kResultOk);
  ASSERT_EQ(controller()->setState(&controllerState), kResultOk);
  for (bool ofController : {false, true}) {
    SCOPED_TRACE(ofController);
    const std::string expected = whole(ofController);
    ASSERT_GT(expected.size(), 4096u);
    auto get = [&](IBStream* s) {
      return ofController ? controller()->getState(s) : processor()->getState(s);
    };

    PieceStream pieces("", 4096, 16);
    ASSERT_EQ(get(&pieces), kResultOk);
    EXPECT_EQ(pieces.data, expected);

    PieceStream full("", 4096, 4096, 1000);
    EXPECT_EQ(get(&full), kResultFalse);
  }
}

TEST_F(BundleStreams, BothSidesRefuseAStateLargerThanTheLimitAndKeepTheirOwn) {
  std::string huge = "{\"params\":{\"mix.wet\":0.25}}";
  huge.resize(16u * 1024u * 1024u + 1u, ' ');
  const std::string processorBefore = whole(false), controllerBefore = whole(true);
  PieceStream a(huge, 4096), b(huge, 4096), c(huge, 4096);
  EXPECT_EQ(processor()->setState(&a), kResultFalse);
  EXPECT_EQ(controller()->setComponentState(&b), kResultFalse);
  EXPECT_EQ(controller()->setState(&c), kResultFalse);
  EXPECT_EQ(whole(false), processorBefore);
  EXPECT_EQ(whole(true), controllerBefore);
  EXPECT_EQ(controller()->getParamNormalized(13), 0.5);

  // One byte less is taken.
  huge.resize(16u * 1024u * 1024u);
  PieceStream d(huge, 4096);
  EXPECT_EQ(controller()->setComponentState(&d), kResultOk);
  EXPECT_EQ(controller()->getParamNormalized(13), 0.25);
}

}  // namespace
