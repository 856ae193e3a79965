// Outcomes of a runtime sound-bank load and their names in replies and diagnostics.
#pragma once

#include <cstdint>

namespace tarnu {

enum class RuntimeBankOutcome : uint8_t {
  ok = 0,
  bankMissing = 1,
  bankHashMismatch = 2,
  bankMalformed = 3,
  bankUnsupportedCodec = 4,
  bankTooLarge = 5,
  bankInstrumentUnknown = 6,
};

// "ok", "bank-missing", ...; any value above 6 is named "bank-missing".
const char* runtimeBankOutcomeName(RuntimeBankOutcome outcome);

}  // namespace tarnu
