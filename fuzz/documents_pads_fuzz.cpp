// Fuzzes the pad-override reader: limits hold, a failure leaves the set untouched, and an accepted
// set writes back to a text that reads again and is stable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/pad_overrides.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarnu::SamplerPadOverrides set;
  tarnu::SamplerPadOverride sentinel;
  sentinel.padId = "sentinel";
  sentinel.mask = 1;
  set.entries.push_back(sentinel);
  if (!tarnu::parseSamplerPadOverridesJson(data, size, set)) {
    if (set.entries.size() != 1 || set.entries[0].padId != "sentinel") std::abort();
    return 0;
  }
  if (set.entries.size() > tarnu::kMaxPadOverrides) std::abort();
  for (const tarnu::SamplerPadOverride& pad : set.entries) {
    if (pad.mask == 0 || pad.mask >= (1u << tarnu::kPadOverrideFieldCount) ||
        pad.padId.size() > tarnu::kMaxPadIdBytes)
      std::abort();
  }
  std::string once;
  tarnu::writeSamplerPadOverridesJson(once, set);
  tarnu::SamplerPadOverrides second;
  if (!tarnu::parseSamplerPadOverridesJson(once.data(), once.size(), second)) std::abort();
  std::string twice;
  tarnu::writeSamplerPadOverridesJson(twice, second);
  tarnu::SamplerPadOverrides third;
  if (!tarnu::parseSamplerPadOverridesJson(twice.data(), twice.size(), third)) std::abort();
  std::string thrice;
  tarnu::writeSamplerPadOverridesJson(thrice, third);
  if (thrice != twice) std::abort();
  return 0;
}
