// Loads a sound-pack folder (bank.json, instrument and preset documents, WAV assets) and verifies
// it into one staged bank; the first failure ends the load with an outcome and one message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "banks/runtime_bank_outcome.h"
#include "banks/staged_bank.h"

namespace tarnu {

struct RuntimeBankLoad {
  RuntimeBankOutcome outcome = RuntimeBankOutcome::bankMissing;
  StagedBank bank;      // meaningful only when outcome is ok
  std::string message;  // the failure; empty on success
};

// Where the samples go for a caller that keeps none: every sample of the arena, in arena order, a
// bounded piece at a time. The load then costs a fixed buffer instead of the arena, fails and
// succeeds exactly as it would with one, and leaves the bank's `sampleArena` empty (the zones still
// say where each asset would lie).
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void take(const float* samples, size_t count) = 0;
};

// `arenaCapacity`: the largest arena in samples the caller can take, 0 for no limit. `instrument`:
// the instrument or kit id to stage, empty for the first usable one. `sink`: null to keep the
// samples in the bank's arena.
RuntimeBankLoad loadRuntimeBank(const std::string& folder, uint64_t arenaCapacity,
                                const std::string& instrument, SampleSink* sink = nullptr);

}  // namespace tarnu
