// Publishes CC maps from one writing thread to a reader on another, without locks; superseded
// copies are released once the reader's epoch has moved two steps past their retirement.
#pragma once

#include <atomic>
#include <cstdint>

#include "documents/cc_map.h"

namespace tarnu {

class CcMapStore {
 public:
  struct Retired {
    CcMap* map;
    uint64_t epoch;
    Retired* next;
  };

  CcMapStore();
  ~CcMapStore();
  CcMapStore(const CcMapStore&) = delete;
  CcMapStore& operator=(const CcMapStore&) = delete;

  // True when a copy of `map` is now current; false, with nothing changed, when no memory could be
  // had.
  bool publish(const CcMap& map);
  // Releases retired copies the reader has passed.
  void collect();

  CcMap initial;
  std::atomic<CcMap*> current;
  std::atomic<uint64_t> readerEpoch{0};
  std::atomic<bool> changed{false};
  Retired* retired = nullptr;  // oldest first

 private:
  Retired* retiredTail_ = nullptr;
};

}  // namespace tarnu
