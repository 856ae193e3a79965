// A controller driven as a host drives it, built straight from the controller library: the host
// library's context and recording component handler, a recording peer in the processor's place
// and a recording page behind the bridge sink.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/source/fobject.h"
#include "controller/tarnu_controller.h"
#include "host/component_handler.h"
#include "host/host_application.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"
#include "recording_peer.h"

namespace controller_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

using tarnu_test::PeerMessage;
using tarnu_test::RecordingPeer;

struct Rig {
  explicit Rig(const std::string& hostName = "Brisquelle Test Host") : host(hostName) {
    ctl = owned(new tarnu::TarnuController);
  }
  ~Rig() {
    if (initialized) ctl->terminate();
  }

  // initialize, handler, peer and page: the host's usual order.
  void open(bool withHandler = true, bool withPeer = true, bool withPage = true) {
    ASSERT_EQ(ctl->initialize(static_cast<IHostApplication*>(&host)), kResultOk);
    initialized = true;
    if (withHandler) ctl->setComponentHandler(&handler);
    if (withPeer) ctl->connect(&peer);
    if (withPage) ctl->setBridgeSink([this](const std::string& text) { page.push_back(text); });
  }

  // A host message as a peer would send it, with an optional "json" payload.
  tresult deliver(const char* id, const std::string* json = nullptr) {
    IMessage* message = nullptr;
    host.createInstance(const_cast<char*>(IMessage::iid.toTUID()),
                        const_cast<char*>(IMessage::iid.toTUID()),
                        reinterpret_cast<void**>(&message));
    message->setMessageID(id);
    if (json)
      message->getAttributes()->setBinary("json", json->data(), static_cast<uint32>(json->size()));
    const tresult result = ctl->notify(message);
    message->release();
    return result;
  }

  tresult restoreComponent(const std::string& text) {
    IPtr<MemoryStream> stream =
        owned(new MemoryStream(const_cast<char*>(text.data()), static_cast<TSize>(text.size())));
    return ctl->setComponentState(stream);
  }
  tresult restoreController(const std::string& text) {
    IPtr<MemoryStream> stream =
        owned(new MemoryStream(const_cast<char*>(text.data()), static_cast<TSize>(text.size())));
    return ctl->setState(stream);
  }
  std::string saveController() {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    EXPECT_EQ(ctl->getState(stream), kResultOk);
    return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
  }

  // Page messages whose text begins with {"type":"<type>".
  std::vector<std::string> pageOf(const std::string& type) const {
    std::vector<std::string> out;
    const std::string head = "{\"type\":\"" + type + "\"";
    for (const auto& text : page)
      if (text.compare(0, head.size(), head) == 0) out.push_back(text);
    return out;
  }

  // Kind of the i-th lifecycle event from the oldest.
  tarnu::DiagnosticLifecycleKind kindAt(uint32 i) const { return ctl->lifecycle().at(i).kind; }
  const tarnu::DiagnosticLifecycleEvent& newest() const {
    return ctl->lifecycle().at(ctl->lifecycle().count() - 1);
  }

  tarnu::host::HostApplication host;
  tarnu::host::ComponentHandler handler;
  RecordingPeer peer;
  std::vector<std::string> page;
  IPtr<tarnu::TarnuController> ctl;
  bool initialized = false;
};

// A detail field of an event by name, or null.
inline const tarnu::DiagnosticLifecycleField* field(const tarnu::DiagnosticLifecycleEvent& e,
                                                    const char* name) {
  for (uint32 i = 0; i < e.fieldCount; ++i)
    if (std::strcmp(e.fields[i].name, name) == 0) return &e.fields[i];
  return nullptr;
}

}  // namespace controller_test
