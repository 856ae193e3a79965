// What the processor tells the controller about its configuration: the raw host-facts record
// after each accepted configuration call and the runtime health report.
#include <cstdio>
#include <cstring>

#include "core/product_identity.h"
#include "diagnostics/runtime_health.h"
#include "documents/peer_message_ids.h"
#include "processor/tarnu_processor.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

void TarnuProcessor::sendJsonMessage(const char* id, const void* bytes, uint32 size) {
  IPtr<IMessage> message = owned(allocateMessage());
  if (!message) return;
  message->setMessageID(id);
  if (IAttributeList* attributes = message->getAttributes())
    attributes->setBinary(peer::kJsonAttribute, bytes, size);
  sendMessage(message);
}

static const char* layoutName(SpeakerArrangement arrangement) {
  if (arrangement == SpeakerArr::kStereo) return "stereo";
  if (arrangement == SpeakerArr::kMono) return "mono";
  return nullptr;
}

void TarnuProcessor::captureHostFacts(HostFacts& facts) {
  facts.sampleRate = processSetup.sampleRate;
  facts.maxBlockFrames = processSetup.maxSamplesPerBlock;
  switch (processSetup.processMode) {
    case kPrefetch: facts.processMode = 2; break;
    case kOffline: facts.processMode = 1; break;
    default: facts.processMode = 0; break;
  }
  facts.sampleSize = processSetup.symbolicSampleSize == kSample64 ? 64 : 32;
  facts.latencySamples = engine.latencySamples();
  // The echo's feedback can ring on without end: an infinite tail, as getTailSamples says.
  setHostFactsTail(facts, kInfiniteTailSamples);
  facts.internalSampleRate = 48000.0;

  char id[32];
  for (int32 direction = 0; direction < 2; ++direction) {
    bool input = direction == 0;
    BusList& list = input ? audioInputs : audioOutputs;
    for (size_t i = 0; i < list.size(); ++i) {
      auto* bus = FCast<AudioBus>(list[i].get());
      if (!bus) continue;
      std::snprintf(id, sizeof id, "%s%d", input ? "in" : "out", static_cast<int>(i));
      SpeakerArrangement arrangement = bus->getArrangement();
      facts.addBus(id, input, SpeakerArr::getChannelCount(arrangement), bus->isActive(),
                   layoutName(arrangement));
    }
  }
}

void TarnuProcessor::refreshHostFacts() {
  HostFacts facts;
  // The processor never learns the host's identity; the controller fills in its own.
  std::memcpy(facts.hostName, hostFacts.hostName, sizeof facts.hostName);
  std::memcpy(facts.hostVersion, hostFacts.hostVersion, sizeof facts.hostVersion);
  facts.validatorHost = hostFacts.validatorHost;
  captureHostFacts(facts);
  hostFacts = facts;
  std::uint8_t record[kHostFactsRecordBytes];
  encodeHostFacts(hostFacts, record);
  sendJsonMessage(peer::kHostFacts, record, sizeof record);
}

void TarnuProcessor::sendRuntimeDiagnostics(bool failed) {
  engine.drainRuntimeDiagnostics();
  const tarnu_runtime_diagnostic_ring copy = engine.diagnostics;
  std::string report = writeRuntimeHealthJson(copy, product::kBundleId, product::kVersion,
                                              engine.hostSampleRate, engine.maxBlockFrames, failed);
  sendJsonMessage(peer::kRuntimeDiagnostics, report.data(), static_cast<uint32>(report.size()));
}

}  // namespace tarnu
