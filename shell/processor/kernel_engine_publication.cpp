// Kernel engine, main-thread side for sound banks: pad-override sets are published as immutable
// shared copies; runtime banks are refused and the refusals recorded.
#include <cstdio>
#include <new>

#include "processor/kernel_engine.h"

namespace tarnu {
namespace {

bool validPadOverrides(const SamplerPadOverrides& set) {
  if (set.entries.size() > kMaxPadOverrides) return false;
  for (const SamplerPadOverride& e : set.entries)
    if (e.padId.empty() || e.padId.size() > kMaxPadIdBytes || e.mask == 0) return false;
  return true;
}

}  // namespace

bool KernelEngine::publishSamplerPadOverrides(const SamplerPadOverrides& overrides) {
  if (!validPadOverrides(overrides)) return false;
  // Running out of memory refuses the set like an invalid one; nothing throws into the host.
  try {
    std::shared_ptr<const SamplerPadOverrides> copy =
        std::make_shared<const SamplerPadOverrides>(overrides);
    retiredPadOverrides.reserve(retiredPadOverrides.size() + 1);
    if (currentPadOverrides) retiredPadOverrides.push_back(std::move(currentPadOverrides));
    currentPadOverrides = std::move(copy);
  } catch (const std::bad_alloc&) {
    return false;
  }
  publishedPadOverrides.store(currentPadOverrides.get(), std::memory_order_release);

  const SamplerPadOverrides* inUse = padOverridesInUse.load(std::memory_order_acquire);
  size_t kept = 0;
  for (size_t i = 0; i < retiredPadOverrides.size(); ++i)
    if (retiredPadOverrides[i].get() == inUse)
      retiredPadOverrides[kept++] = std::move(retiredPadOverrides[i]);
  retiredPadOverrides.resize(kept);

  uint32_t next = padOverridesGeneration.load(std::memory_order_relaxed) + 1;
  if (next == 0) next = 1;  // never 0 once published
  padOverridesGeneration.store(next, std::memory_order_release);
  return true;
}

bool KernelEngine::publishRuntimeBank(const std::shared_ptr<const StagedBank>&) { return false; }

void KernelEngine::recordRuntimeBankFailure(RuntimeBankOutcome outcome, const char* message,
                                            const char* source) {
  if (outcome == RuntimeBankOutcome::ok) return;
  const char* name = runtimeBankOutcomeName(outcome);
  char text[kTarnuRuntimeDiagnosticMessageBytes];
  char detail[kTarnuRuntimeDiagnosticDetailBytes];
  std::snprintf(text, sizeof text, "runtime bank load refused (%s): %s", name,
                message ? message : "");
  std::snprintf(detail, sizeof detail, "{\"reason\":\"%s\",\"source\":\"%s\"}", name,
                source ? source : "");
  const Code code =
      outcome == RuntimeBankOutcome::bankHashMismatch ? Code::BankHashMismatch : Code::BankMissing;
  recordDiagnostic(code, Severity::Error, Phase::Load, text, detail);
}

BankRecallOutcome KernelEngine::recallSampleBank(const StateChunk& state) {
  if (!state.bank.present || state.bank.id[0] == '\0') return BANK_RECALL_NOTHING;
  recordBankRecallFailure(BANK_RECALL_NOT_AVAILABLE, state.bank.id);
  return BANK_RECALL_NOT_AVAILABLE;
}

void KernelEngine::recordBankRecallFailure(BankRecallOutcome, const char* bankId) {
  char detail[kTarnuRuntimeDiagnosticDetailBytes];
  std::snprintf(detail, sizeof detail, "{\"bank\":\"%s\",\"banks\":%u}", bankId ? bankId : "", 0u);
  recordDiagnostic(
      Code::BankMissing, Severity::Error, Phase::State,
      "state recall named a bank this build does not contain; parameters kept, output silent, no bank "
      "substituted",
      detail);
}

}  // namespace tarnu
