// Loads a sound-pack folder (bank.json, instrument and preset documents, WAV assets) and verifies
// it into one staged bank; the first failure ends the load with an outcome and one message.
#pragma once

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

// `arenaCapacity`: the largest arena in samples the caller can take, 0 for no limit. `instrument`:
// the instrument or kit id to stage, empty for the first usable one.
RuntimeBankLoad loadRuntimeBank(const std::string& folder, uint64_t arenaCapacity, const std::string& instrument);

}  // namespace tarnu
