// Fuzzes the CC-map reader; an accepted map writes back to a text that reads again and is stable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/cc_map_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarnu::CcMap map;
  if (!tarnu::parseCcMapJson(data, size, map)) return 0;
  if (map.count > tarnu::kCcMapCapacity) std::abort();
  std::string once;
  tarnu::writeCcMapJson(once, map);
  tarnu::CcMap second;
  if (!tarnu::parseCcMapJson(once.data(), once.size(), second)) std::abort();
  std::string twice;
  tarnu::writeCcMapJson(twice, second);
  tarnu::CcMap third;
  if (!tarnu::parseCcMapJson(twice.data(), twice.size(), third)) std::abort();
  std::string thrice;
  tarnu::writeCcMapJson(thrice, third);
  if (thrice != twice) std::abort();
  return 0;
}
