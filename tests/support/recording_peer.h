// Stands where the other half of the plug-in would be and keeps each peer message it is sent.
#pragma once

#include <string>
#include <vector>

#include "pluginterfaces/vst/ivstmessage.h"

namespace tarnu_test {

struct PeerMessage {
  std::string id;
  std::string json;  // bytes of the binary attribute "json"
  bool hasJson = false;
  bool hasJsonAttribute = false;  // a binary "json" is there at all, even an empty one
  Steinberg::int64 reset = -1;    // integer attribute "reset", -1 when absent
};

class RecordingPeer : public Steinberg::Vst::IConnectionPoint {
 public:
  std::vector<PeerMessage> messages;

  std::vector<PeerMessage> withId(const std::string& id) const {
    std::vector<PeerMessage> out;
    for (const auto& m : messages)
      if (m.id == id) out.push_back(m);
    return out;
  }

  Steinberg::tresult PLUGIN_API connect(IConnectionPoint*) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API disconnect(IConnectionPoint*) override {
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override {
    PeerMessage m;
    m.id = message->getMessageID() ? message->getMessageID() : "";
    if (Steinberg::Vst::IAttributeList* a = message->getAttributes()) {
      const void* bytes = nullptr;
      Steinberg::uint32 size = 0;
      if (a->getBinary("json", bytes, size) == Steinberg::kResultOk) {
        m.hasJsonAttribute = true;
        if (bytes) {
          m.json.assign(static_cast<const char*>(bytes), size);
          m.hasJson = true;
        }
      }
      Steinberg::int64 reset = 0;
      if (a->getInt("reset", reset) == Steinberg::kResultOk) m.reset = reset;
    }
    messages.push_back(m);
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override {
    if (Steinberg::FUnknownPrivate::iidEqual(queried, IConnectionPoint::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(queried, Steinberg::FUnknown::iid)) {
      *obj = this;
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

}  // namespace tarnu_test
