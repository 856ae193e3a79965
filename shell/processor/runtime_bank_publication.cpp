// The runtime-bank publication road. The engine holds no sampler and refuses every bank, so a good
// pack ends as "bank-too-large" with the engine's refusal.
#include "processor/runtime_bank_publication.h"

#include <cstring>
#include <utility>

#include "banks/hosted_bank_cache.h"
#include "banks/runtime_bank_texts.h"
#include "banks/sound_pack_loader.h"

namespace tarnu {

namespace {

constexpr const char* kRefusal = "the engine refused the staged bank (arena capacity)";

// The engine holds no sampler and keeps no samples: the pack's samples are decoded, so a faulty
// asset is still found, but not kept, and a load costs a fixed buffer instead of its arena.
class DiscardedSamples final : public SampleSink {
 public:
  void take(const float*, size_t) override {}
};

}  // namespace

RuntimeBankPublication publishRuntimeBankFolder(KernelEngine& engine, const std::string& path,
                                                const std::string& source,
                                                const std::string& instrument) {
  RuntimeBankPublication result;
  DiscardedSamples discarded;
  RuntimeBankLoad load = loadRuntimeBank(path, 0, instrument, &discarded);
  if (load.outcome != RuntimeBankOutcome::ok) {
    result.outcome = load.outcome;
    result.message = std::move(load.message);
    engine.recordRuntimeBankFailure(result.outcome, result.message.c_str(), source.c_str());
    return result;
  }
  // A bank that cannot even be copied into its shared form is refused like one the engine turns
  // down.
  std::shared_ptr<const StagedBank> bank;
  try {
    bank = std::make_shared<const StagedBank>(std::move(load.bank));
  } catch (...) {
  }
  if (bank && engine.publishRuntimeBank(bank)) {
    result.outcome = RuntimeBankOutcome::ok;
    result.bank = std::move(bank);
    return result;
  }
  result.outcome = RuntimeBankOutcome::bankTooLarge;
  result.message = kRefusal;
  engine.recordRuntimeBankFailure(result.outcome, result.message.c_str(), source.c_str());
  return result;
}

std::string loadAndPublishRuntimeBank(KernelEngine& engine, const std::string& path,
                                      const std::string& source, const std::string& instrument) {
  const RuntimeBankPublication published =
      publishRuntimeBankFolder(engine, path, source, instrument);
  if (published.outcome == RuntimeBankOutcome::ok)
    return encodeRuntimeBankReply("ok", "", published.bank.get());
  return encodeRuntimeBankReply(runtimeBankOutcomeName(published.outcome), published.message,
                                nullptr);
}

bool stateNamesRuntimeBank(const StateChunk& chunk) {
  const BankStateRef& ref = chunk.bank;
  return ref.present && ref.hasLocator && ref.locator[0] != '\0' &&
         std::strcmp(ref.source, "embedded") != 0;
}

std::string runtimeBankPathOf(const BankStateRef& ref) {
  // Only a well-formed digest may name a folder in the cache; any other text could never have been
  // cached (and "../" in it would lead out of the cache), so the locator stands as for no digest.
  if (std::strcmp(ref.source, "hosted") == 0 && isCacheDigest(ref.sha256)) {
    const std::string root = hostedBankCacheRoot();
    if (!root.empty()) return root + "/" + ref.sha256;
  }
  return ref.locator;
}

bool recallRuntimeBankFromChunk(KernelEngine& engine, const StateChunk& chunk, std::string& source,
                                std::string& locator, std::string& sha256,
                                std::string& instrument) {
  if (!stateNamesRuntimeBank(chunk)) return false;
  const BankStateRef& ref = chunk.bank;
  if (publishRuntimeBankFolder(engine, runtimeBankPathOf(ref), ref.source, ref.instrument)
          .outcome == RuntimeBankOutcome::ok) {
    source = ref.source;
    locator = ref.locator;
    sha256 = ref.sha256;
    instrument = ref.instrument;
    return true;
  }
  source.clear();
  locator.clear();
  sha256.clear();
  instrument.clear();
  return false;
}

bool fillBankStateRef(const KernelEngine& engine, const std::string& source,
                      const std::string& locator, const std::string& presetId, BankStateRefOut& out,
                      std::string& instrumentStore) {
  // Held while the fields point into it.
  const std::shared_ptr<const StagedBank> bank = engine.currentRuntimeBank;
  if (!bank || source.empty()) return false;
  out.id = bank->id.c_str();
  out.bankVersion = bank->version.c_str();
  out.sha256 = bank->manifestSha256.c_str();
  out.source = source.c_str();
  out.locator = locator.c_str();
  if (!bank->instrumentId.empty()) {
    instrumentStore = bank->instrumentId;
    out.instrument = instrumentStore.c_str();
  }
  if (!presetId.empty()) out.presetId = presetId.c_str();
  return true;
}

}  // namespace tarnu
