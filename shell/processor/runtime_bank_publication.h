// The runtime-bank publication road: a sound-pack folder loaded and offered to the engine, answered
// with a reply text; the bank named by a restored state recalled the same way; and the bank
// reference a saved state would carry for the engine's published bank.
#pragma once

#include <memory>
#include <string>

#include "banks/runtime_bank_outcome.h"
#include "banks/staged_bank.h"
#include "documents/state_chunk.h"
#include "processor/kernel_engine.h"

namespace tarnu {

// One load offered to the engine: the outcome, the message of a failure or refusal, and the bank
// when the engine took it. Failures are recorded on the engine; no diagnostics are sent.
struct RuntimeBankPublication {
  RuntimeBankOutcome outcome = RuntimeBankOutcome::bankMissing;
  std::string message;
  std::shared_ptr<const StagedBank> bank;  // set only when the engine accepted it
};
RuntimeBankPublication publishRuntimeBankFolder(KernelEngine& engine, const std::string& path,
                                                const std::string& source,
                                                const std::string& instrument);

// Loads the folder at `path`, offers the bank to the engine and returns the reply text.
std::string loadAndPublishRuntimeBank(KernelEngine& engine, const std::string& path,
                                      const std::string& source, const std::string& instrument);

// Whether a restored state names a runtime bank to load: a present reference with a locator, from
// any source but "embedded" (compiled-in banks are never loaded here).
bool stateNamesRuntimeBank(const StateChunk& chunk);

// The folder a restored reference names: its locator, or for a hosted pack with a well-formed
// digest its folder in the bank cache.
std::string runtimeBankPathOf(const BankStateRef& ref);

// Loads and publishes the bank a restored state names. True, with the reference's source, locator,
// digest and instrument in the outputs, when the engine took it; false with the outputs emptied
// when it failed, and with them untouched when the state names none.
bool recallRuntimeBankFromChunk(KernelEngine& engine, const StateChunk& chunk, std::string& source,
                                std::string& locator, std::string& sha256, std::string& instrument);

// Points `out` at the engine's published bank and at `source`, `locator` and `presetId`, which must
// outlive its use; `instrumentStore` keeps the instrument text alive. False, `out` untouched,
// without a published bank or a source.
bool fillBankStateRef(const KernelEngine& engine, const std::string& source,
                      const std::string& locator, const std::string& presetId, BankStateRefOut& out,
                      std::string& instrumentStore);

}  // namespace tarnu
