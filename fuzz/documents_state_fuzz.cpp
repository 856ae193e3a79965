// Fuzzes the state-document reader; what it accepts must write back to a text it reads again, and
// a second write-read turn must give the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/state_document.h"

namespace {

std::string rewrite(const tarnu::StateChunk& c) {
  tarnu::BankStateRefOut bank;
  bank.id = c.bank.id;
  bank.bankVersion = c.bank.bankVersion;
  bank.sha256 = c.bank.sha256;
  bank.source = c.bank.source;
  bank.presetId = c.bank.presetId;
  bank.instrument = c.bank.instrument;
  bank.locator = c.bank.locator;
  tarnu::AuthoredStateOut authored;
  authored.data = c.authoredBytes.data();
  authored.size = c.authoredBytes.size();
  authored.version = c.authoredVersion;
  return tarnu::writeStateJson(c.params, c.variation, c.hasCcMap ? &c.ccMap : nullptr,
                               c.samplerAssetFault, c.samplerZoneProgram,
                               c.bank.present ? &bank : nullptr, c.hasSampler ? &c.pads : nullptr,
                               c.hasAuthoredState ? &authored : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarnu::StateChunk chunk;
  if (!tarnu::parseStateJson(data, size, chunk)) return 0;
  const std::string once = rewrite(chunk);
  tarnu::StateChunk second;
  if (!tarnu::parseStateJson(once.data(), once.size(), second)) std::abort();
  const std::string twice = rewrite(second);
  tarnu::StateChunk third;
  if (!tarnu::parseStateJson(twice.data(), twice.size(), third)) std::abort();
  if (rewrite(third) != twice) std::abort();
  return 0;
}
