// The processor's VST 3 calls when memory runs out and when a restored state names a hostile pack:
// no exception leaves a call, whichever allocation fails, and the host process stays alive; a pack
// the processor loads only to offer to an engine that keeps no samples costs it no more than a
// fixed buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <dlfcn.h>

#include "alloc_counter.h"
#include "child_run.h"
#include "component_rig.h"
#include "host/plugin_instance.h"
#include "scratch_folder.h"
#include "wav_test_files.h"

using namespace component_test;
namespace fs = std::filesystem;

namespace {

const std::string kValidPack = std::string(TARNU_FIXTURES) + "/banks/valid";

std::string stateNaming(const std::string& folder) {
  return "{\"params\":{\"mix.wet\":0.25},\"bank\":{\"version\":1,\"id\":\"x\",\"source\":\"user-folder\","
         "\"locator\":\"" +
         folder + "\"}}";
}

class ComponentHostile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.open()) << rig.error; }
  void TearDown() override { rig.close(); }

  // Runs `call` once for every allocation it makes, with that allocation failing, until a run
  // gets through without meeting the failure. `call` itself allocates nothing but what the
  // plug-in does.
  void sweep(const char* what, const std::function<tresult()>& call) {
    for (long skip = 0; skip < 20000; ++skip) {
      bool escaped = false;
      bool reached = false;
      {
        tarnu_test::AllocFailure failure(skip);
        try {
          call();
        } catch (...) {
          escaped = true;
        }
        reached = failure.failed();
      }
      ASSERT_FALSE(escaped) << what << ": an exception left the call when allocation " << skip
                            << " failed";
      if (!reached) return;
    }
    ADD_FAILURE() << what << " never got through";
  }

  const tarnu::test::ScratchFolder folder{"tarnu-hostile-home-"};
  const fs::path home = folder.path();
  // What the plug-in keeps in the user's data folder stays inside the test's own folder.
  const tarnu::test::DataHome dataHome{home};
  ProcessorRig rig;
};

// A stream holding `text`, ready to be read from its start.
void fill(MemoryStream& stream, const std::string& text) {
  int32 written = 0;
  stream.write(const_cast<char*>(text.data()), int32(text.size()), &written);
}

TEST_F(ComponentHostile, NoExceptionLeavesTheProcessorWhenMemoryRunsOut) {
  ASSERT_TRUE(rig.start(44100, 512));
  const std::string state = stateNaming(kValidPack);
  MemoryStream in;
  fill(in, state);
  sweep("setState naming a pack", [&] {
    in.seek(0, IBStream::kIBSeekSet, nullptr);
    return rig.component->setState(&in);
  });

  MemoryStream out;
  sweep("getState", [&] {
    out.setSize(0);
    out.seek(0, IBStream::kIBSeekSet, nullptr);
    return rig.component->getState(&out);
  });

  IMessage* message = nullptr;
  TUID cid, iid;
  std::memcpy(cid, IMessage::iid, sizeof(TUID));
  std::memcpy(iid, IMessage::iid, sizeof(TUID));
  rig.host.createInstance(cid, iid, reinterpret_cast<void**>(&message));
  ASSERT_NE(message, nullptr);
  message->setMessageID("tarnu.loadRuntimeBank");
  const std::string request = "user-folder\n" + kValidPack + "\n\n";
  message->getAttributes()->setBinary("json", request.data(), uint32(request.size()));
  sweep("a runtime-bank request", [&] { return rig.point->notify(message); });
  message->release();

  sweep("setupProcessing", [&] { return rig.setup(96000, 1024); });

  // Afterwards the processor still works as before.
  EXPECT_EQ(rig.restore(state), kResultOk);
  EXPECT_NE(rig.state().find("\"mix.wet\":0.25"), std::string::npos);
}

TEST_F(ComponentHostile, NoExceptionLeavesTheControllerOrTheBridgeWhenMemoryRunsOut) {
  // Both components of the bundle, connected as a host connects them.
  tarnu::host::Module module;
  tarnu::host::HostApplication host;
  tarnu::host::PluginInstance instance;
  ASSERT_TRUE(module.open(TARNU_BUNDLE_PATH)) << module.error();
  ASSERT_TRUE(instance.open(module, host)) << instance.error();
  void* library = dlopen(module.binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  using DeliverFn = std::int32_t (*)(FUnknown*, const char*, std::size_t);
  const auto deliver =
      reinterpret_cast<DeliverFn>(dlsym(library, "tarnuDeliverDiagnosticBridgeMessage"));
  ASSERT_NE(deliver, nullptr);
  IEditController* controller = instance.controller();

  const std::string state =
      "{\"ccMap\":{\"version\":1,\"bindings\":[{\"cc\":7,\"param\":\"mix.wet\"}]},"
      "\"sampler\":{\"pads\":{}}}";
  MemoryStream in;
  fill(in, state);
  sweep("controller setState", [&] {
    in.seek(0, IBStream::kIBSeekSet, nullptr);
    return controller->setState(&in);
  });
  MemoryStream out;
  sweep("controller getState", [&] {
    out.setSize(0);
    out.seek(0, IBStream::kIBSeekSet, nullptr);
    return controller->getState(&out);
  });
  for (const std::string& message :
       {std::string(R"({"type":"tarnu.ready"})"), std::string(R"({"type":"tarnu.getState"})"),
        std::string(R"({"type":"tarnu.setParam","id":13,"value":0.5})"),
        R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":")" + kValidPack + "\"}",
        std::string(R"({"type":"tarnu.subscribe","feeds":["lifecycle","host"],"hz":30})")}) {
    sweep(message.c_str(),
          [&] { return tresult(deliver(controller, message.data(), message.size())); });
  }
  sweep("controller setComponentState", [&] {
    in.seek(0, IBStream::kIBSeekSet, nullptr);
    return controller->setComponentState(&in);
  });
  dlclose(library);
}

TEST_F(ComponentHostile, RestoredStateNamingASparseGiantIsRefusedAtOnce) {
  // The asset is 64 GiB of hole: read whole, it would need far more memory than there is.
  const fs::path pack = home / "giant";
  fs::copy(kValidPack, pack, fs::copy_options::recursive);
  fs::resize_file(pack / "samples/hat.wav", uint64_t{64} << 30);
  EXPECT_EQ(rig.restore(stateNaming(pack.string())), kResultOk);
  const std::vector<PeerMessage> reports = rig.peer.withId("tarnu.runtimeDiagnostics");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(
      reports[0].json.find(
          "runtime bank load refused (bank-too-large): asset \\\"hat\\\" is 68719476736 bytes"),
      std::string::npos)
      << reports[0].json;
}

// A 16-bit mono WAV of `bytes` bytes in all: its 44-byte header, then a hole of silence.
void writeSparseWav(const fs::path& path, uint64_t bytes) {
  using namespace tarnu::test;
  const Bytes head = riff({chunk("fmt ", fmtBody(1, 1, 48000, 16)),
                           chunk("data", {}, static_cast<int64_t>(bytes - 44), false)});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  fs::resize_file(path, bytes);
}

}  // namespace

TEST_F(ComponentHostile, RestoringAPackWithAHalfGigabyteAssetNeedsNoArena) {
  // 268435434 frames: within what a load may keep, so every sample is decoded, and then offered
  // to an engine that keeps none.
  const uint64_t bytes = uint64_t{512} << 20;
  const fs::path pack = home / "big";
  fs::create_directories(pack);
  std::ofstream(pack / "bank.json")
      << R"({"format":"tarnu-sound-pack/v1","id":"big","assetTable":[{"id":"a","path":"a.wav","bytes":)"
      << bytes << R"(}],"instruments":[{"id":"i","document":"i.json"}]})";
  std::ofstream(pack / "i.json")
      << R"({"format":"tarnu-sampler-instrument/v1","zones":[{"assetId":"a"}]})";
  writeSparseWav(pack / "a.wav", bytes);

  const long baseline = tarnu::test::runInChild([] { return std::string("idle"); }, 30).peakKiB;
  const std::string state = stateNaming(pack.string());
  const tarnu::test::ChildRun run = tarnu::test::runInChild(
      [&] {
        rig.restore(state);
        const std::vector<PeerMessage> reports = rig.peer.withId("tarnu.runtimeDiagnostics");
        return reports.empty() ? std::string("no report") : reports[0].json;
      },
      60);
  ASSERT_TRUE(run.finished);
  EXPECT_NE(run.output.find(
                "runtime bank load refused (bank-too-large): the engine refused the staged bank "
                "(arena capacity)"),
            std::string::npos)
      << run.output;
  EXPECT_LT(run.peakKiB - baseline, 64L * 1024 * tarnu::test::kMemoryBoundScale)
      << "KiB above an idle child";
}
