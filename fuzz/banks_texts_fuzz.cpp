// Fuzzes the runtime-bank request and reply readers: a request reads back from its own writing, and
// the presets of an "ok" reply survive being written and read again unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "banks/runtime_bank_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tarnu::RuntimeBankRequest request = tarnu::readRuntimeBankRequest(data, size);
  const std::string requestText = tarnu::writeRuntimeBankRequest(request);
  const tarnu::RuntimeBankRequest again =
      tarnu::readRuntimeBankRequest(requestText.data(), requestText.size());
  if (again.source != request.source || again.path != request.path ||
      again.sha256 != request.sha256 || again.instrument != request.instrument)
    std::abort();

  const tarnu::RuntimeBankReply reply = tarnu::readRuntimeBankReply(data, size);
  if (!reply.ok) {
    if (reply.hasInstrument || !reply.positionings.empty() || !reply.presets.empty()) std::abort();
    return 0;
  }
  tarnu::StagedBank bank;
  bank.instrumentId = "i";
  bank.instrumentName = "n";
  bank.instrumentKind = "l";
  bank.presets = reply.presets;
  for (const tarnu::StagedPreset& p : bank.presets) {
    if (p.id.empty() || p.params.empty()) std::abort();
    for (const auto& item : p.params) {
      if (!std::isfinite(item.second) || item.first.empty()) std::abort();
    }
  }
  const std::string replyText = tarnu::encodeRuntimeBankReply("ok", "", &bank);
  const tarnu::RuntimeBankReply back =
      tarnu::readRuntimeBankReply(replyText.data(), replyText.size());
  if (back.presets.size() != bank.presets.size()) std::abort();
  for (size_t i = 0; i < back.presets.size(); ++i) {
    const tarnu::StagedPreset& a = bank.presets[i];
    const tarnu::StagedPreset& b = back.presets[i];
    if (a.id != b.id || a.name != b.name || a.instrument != b.instrument || a.params != b.params)
      std::abort();
  }
  return 0;
}
