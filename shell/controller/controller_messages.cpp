// Peer messages: what the controller accepts from the processor in notify, what it sends, and
// the cadence tick that polls the processor.
#include <cstring>

#include "pluginterfaces/vst/ivstmessage.h"

#include "controller/tarnu_controller.h"
#include "diagnostics/host_facts.h"
#include "diagnostics/transport_fact.h"
#include "documents/cc_map_document.h"
#include "documents/peer_message_ids.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr uint32 kMaxRuntimeReportBytes = 65536;

bool idIs(FIDString id, const char* expected) { return std::strcmp(id, expected) == 0; }

// The binary "json" attribute; false when the message carries none.
bool jsonPayload(IMessage* message, const void*& bytes, uint32& size) {
  bytes = nullptr;
  size = 0;
  IAttributeList* attributes = message->getAttributes();
  return attributes && attributes->getBinary(peer::kJsonAttribute, bytes, size) == kResultOk &&
         bytes;
}

}  // namespace

tresult PLUGIN_API TarnuController::notify(IMessage* message) try {
  if (!message || !message->getMessageID()) return EditControllerEx1::notify(message);
  FIDString id = message->getMessageID();
  const void* bytes = nullptr;
  uint32 size = 0;

  if (idIs(id, peer::kRuntimeBankResult)) {
    if (jsonPayload(message, bytes, size))
      bankControl.adoptRuntimeBankReply(std::string(static_cast<const char*>(bytes), size));
    return kResultOk;
  }
  if (idIs(id, peer::kLifecycle)) {
    if (jsonPayload(message, bytes, size)) adoptLifecycleName(bytes, size);
    return kResultOk;
  }
  if (idIs(id, peer::kTransport)) {
    TransportFact fact;
    if (jsonPayload(message, bytes, size) && decodeTransportFact(bytes, size, fact))
      adoptTransportFact(fact);
    return kResultOk;
  }
  if (idIs(id, peer::kSignal)) {
    if (jsonPayload(message, bytes, size)) adoptSignalMessage(bytes, size);
    return kResultOk;
  }
  if (idIs(id, peer::kHostFacts)) {
    HostFacts facts;
    if (jsonPayload(message, bytes, size) && decodeHostFacts(bytes, size, facts))
      adoptHostFacts(facts);
    return kResultOk;
  }
  if (idIs(id, peer::kRuntimeDiagnostics)) {
    if (jsonPayload(message, bytes, size) && size >= 1 && size <= kMaxRuntimeReportBytes)
      adoptRuntimeHealthReport(bytes, size);
    return kResultOk;
  }
  return EditControllerEx1::notify(message);
} catch (...) {
  return kInternalError;
}

void TarnuController::sendJsonToProcessor(const char* id, const void* bytes, uint32 size) {
  IPtr<IMessage> message = owned(allocateMessage());
  if (!message) return;
  message->setMessageID(id);
  // No bytes, no attribute: the receiver reads a missing payload as an empty one, and an empty
  // binary attribute is a leak in some hosts' attribute lists.
  IAttributeList* attributes = size > 0 ? message->getAttributes() : nullptr;
  if (attributes) attributes->setBinary(peer::kJsonAttribute, bytes, size);
  sendMessage(message);
}

void TarnuController::sendIdOnlyToProcessor(const char* id) {
  IPtr<IMessage> message = owned(allocateMessage());
  if (!message) return;
  message->setMessageID(id);
  sendMessage(message);
}

void TarnuController::sendCcMapToProcessor() {
  std::string text;
  writeCcMapJson(text, ccMap);
  sendJsonToProcessor(peer::kCcMap, text.data(), static_cast<uint32>(text.size()));
}

void TarnuController::sendPresetLoadedToProcessor(const void* bytes, uint32 size) {
  sendJsonToProcessor(peer::kPresetLoaded, bytes, size);
}

void TarnuController::pollTransport() {
  IPtr<IMessage> message = owned(allocateMessage());
  if (!message) return;  // the reset request waits for the next poll
  message->setMessageID(peer::kTransportPoll);
  if (IAttributeList* attributes = message->getAttributes())
    attributes->setInt(peer::kResetAttribute, transportResetPending ? 1 : 0);
  sendMessage(message);
  transportResetPending = false;
}

void TarnuController::drainProcessorFeeds() { sendIdOnlyToProcessor(peer::kFeedDrain); }

void TarnuController::sendResetCounters() { sendIdOnlyToProcessor(peer::kResetCounters); }

void TarnuController::tickCadence() try {
  sendPendingRestart();
  pollTransport();
  drainProcessorFeeds();
  // A hosted download that ended meanwhile is reported from here, on this thread.
  bankControl.pollHostedDownload();
} catch (...) {
}

double TarnuController::cadenceIntervalSeconds() const {
  double hz = diagFeedHz > 0 ? diagFeedHz : 30.0;
  if (hz < 1.0) hz = 1.0;
  if (hz > 30.0) hz = 30.0;
  return 1.0 / hz;
}

}  // namespace tarnu
