// Name tables for sampler asset faults, zone programs and bank sources, and bank recall.
#include <cstring>

#include "documents/state_chunk.h"

namespace tarnu {

namespace {

const char* const kAssetFaultNames[] = {"missing-in-memory-asset", "corrupt-in-memory-asset",
                                        "moved-in-memory-asset", "changed-in-memory-asset",
                                        "unsupported-stereo-source"};
constexpr uint32_t kAssetFaultBase = 0x53410000;

const char* const kZoneProgramNames[] = {
    "legacy-single-zone", "one-shot-drum",    "looped-pad-release", "velocity-round-robin",
    "key-zones-pitch",    "stereo-multi-mic", "choke-and-sustain",  "voice-limit-steal"};

const char* const kBankSourceNames[] = {"embedded", "module-relative", "user-folder", "hosted"};

template <size_t N>
int indexOf(const char* const (&names)[N], const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(names[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

const char* samplerAssetDiagnosticName(uint32_t fault) {
  const uint32_t n = fault - kAssetFaultBase;
  return (fault > kAssetFaultBase && n <= 5) ? kAssetFaultNames[n - 1] : "none";
}

uint32_t samplerAssetDiagnosticFromName(const char* name) {
  const int i = indexOf(kAssetFaultNames, name);
  return i < 0 ? 0 : kAssetFaultBase + static_cast<uint32_t>(i) + 1;
}

const char* samplerZoneProgramName(uint32_t program) {
  return kZoneProgramNames[program < 8 ? program : 0];
}

bool samplerZoneProgramNameKnown(const char* name) { return indexOf(kZoneProgramNames, name) >= 0; }

uint32_t samplerZoneProgramFromName(const char* name) {
  const int i = indexOf(kZoneProgramNames, name);
  return i < 0 ? 0 : static_cast<uint32_t>(i);
}

bool bankSourceNameKnown(const char* name) { return indexOf(kBankSourceNames, name) >= 0; }

BankRecallOutcome resolveBankStateRef(const StateChunk& chunk, uint32_t& index) {
  (void)index;
  return (chunk.bank.present && chunk.bank.id[0] != 0) ? BANK_RECALL_NOT_AVAILABLE
                                                       : BANK_RECALL_NOTHING;
}

}  // namespace tarnu
