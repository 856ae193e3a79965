// Fuzzes the bridge-message parser: no read past the range, no crash, records within their limits.
#include <cstdint>
#include <cstdlib>

#include "documents/bridge_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarnu::BridgeMessage message;
  const bool ok = tarnu::parseBridgeMessage(data, size, message);
  if (message.map.count > tarnu::kCcMapCapacity ||
      message.state.ccMap.count > tarnu::kCcMapCapacity)
    std::abort();
  if (message.pads.entries.size() > tarnu::kMaxPadOverrides) std::abort();
  if (ok && message.diagAction > 3) std::abort();
  return 0;
}
