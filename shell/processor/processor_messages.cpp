// Peer messages from the controller: CC map, pad overrides, runtime-bank requests, preset reports
// and the diagnostic polls, which need no answer in this product.
#include <cstring>
#include <memory>
#include <new>

#include "banks/runtime_bank_texts.h"
#include "documents/cc_map_document.h"
#include "documents/pad_overrides.h"
#include "documents/peer_message_ids.h"
#include "processor/runtime_bank_publication.h"
#include "processor/tarnu_processor.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The bytes of the binary attribute "json", or false when there is none.
bool jsonPayload(IMessage* message, const void*& bytes, uint32& size) {
  IAttributeList* attributes = message->getAttributes();
  bytes = nullptr;
  size = 0;
  return attributes && attributes->getBinary(peer::kJsonAttribute, bytes, size) == kResultOk;
}

bool idIs(FIDString id, const char* expected) { return std::strcmp(id, expected) == 0; }

}  // namespace

void TarnuProcessor::adoptPresetId(IMessage* message) {
  const void* bytes = nullptr;
  uint32 size = 0;
  if (jsonPayload(message, bytes, size) && bytes)
    bankPresetId.assign(static_cast<const char*>(bytes), size);
  else
    bankPresetId.clear();
}

void TarnuProcessor::adoptCcMap(IMessage* message) {
  const void* bytes = nullptr;
  uint32 size = 0;
  if (!jsonPayload(message, bytes, size) || !bytes) return;
  CcMap parsed;
  if (!parseCcMapJson(bytes, size, parsed)) return;
  ccMap = parsed;
  ccMapValid = true;
}

void TarnuProcessor::adoptPadOverrides(IMessage* message) {
  const void* bytes = nullptr;
  uint32 size = 0;
  if (!jsonPayload(message, bytes, size) || !bytes) return;
  SamplerPadOverrides parsed;
  if (parseSamplerPadOverridesJson(bytes, size, parsed)) engine.publishSamplerPadOverrides(parsed);
}

void TarnuProcessor::answerRuntimeBankRequest(IMessage* message) {
  const void* bytes = nullptr;
  uint32 size = 0;
  if (!jsonPayload(message, bytes, size)) return;
  RuntimeBankRequest request = readRuntimeBankRequest(bytes, bytes ? size : 0);
  if (request.source.empty()) request.source = "user-folder";
  // With no folder nothing is loaded or recorded. A hosted request already names its cache
  // folder, so the path is used as it is.
  std::string reply;
  if (request.path.empty()) {
    reply = encodeRuntimeBankReply(runtimeBankOutcomeName(RuntimeBankOutcome::bankMissing), "",
                                   nullptr);
  } else {
    reply = loadAndPublishRuntimeBank(engine, request.path, request.source, request.instrument);
    sendRuntimeDiagnostics(false);
  }
  sendJsonMessage(peer::kRuntimeBankResult, reply.data(), static_cast<uint32>(reply.size()));
}

tresult PLUGIN_API TarnuProcessor::notify(IMessage* message) try {
  if (!message) return kInvalidArgument;
  FIDString id = message->getMessageID();
  if (!id) return AudioEffect::notify(message);

  if (idIs(id, peer::kTransportPoll)) {
    // Read for form's sake: no transport data is produced, so nothing changes.
    int64 reset = 0;
    if (IAttributeList* attributes = message->getAttributes())
      attributes->getInt(peer::kResetAttribute, reset);
    return kResultOk;
  }
  if (idIs(id, peer::kFeedDrain)) return kResultOk;
  if (idIs(id, peer::kPresetLoaded)) {
    adoptPresetId(message);
    return kResultOk;
  }
  if (idIs(id, peer::kResetCounters)) return kResultOk;
  if (idIs(id, peer::kLoadRuntimeBank)) {
    answerRuntimeBankRequest(message);
    return kResultOk;
  }
  if (idIs(id, peer::kPadOverrides)) {
    adoptPadOverrides(message);
    return kResultOk;
  }
  if (idIs(id, peer::kStageResourceSlot)) return kResultFalse;
  if (idIs(id, peer::kCcMap)) {
    adoptCcMap(message);
    return kResultOk;
  }
  return AudioEffect::notify(message);
} catch (...) {
  return kInternalError;
}

}  // namespace tarnu
