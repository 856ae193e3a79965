// Fuzzes base64 decoding with a limit taken from the input, and checks that encoding round-trips.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t maxBytes = data[0] == 0xFF ? size : data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<uint8_t> before = {0xAA, 0x55};
  std::vector<uint8_t> out = before;
  if (tarnu::base64Decode(text, out, maxBytes)) {
    if (out.size() > maxBytes) std::abort();
    std::string again;
    tarnu::base64Append(again, out.data(), out.size());
    std::vector<uint8_t> back;
    if (!tarnu::base64Decode(again, back, out.size()) || back != out) std::abort();
  } else if (text.size() % 4 != 0 && out != before) {
    std::abort();
  }

  std::string encoded;
  tarnu::base64Append(encoded, data, size);
  std::vector<uint8_t> decoded;
  if (!tarnu::base64Decode(encoded, decoded, size)) std::abort();
  if (decoded != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
