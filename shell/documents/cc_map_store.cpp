// Publication and epoch-based release of CC-map copies.
#include "documents/cc_map_store.h"

#include <new>

namespace tarnu {

CcMapStore::CcMapStore() : current(&initial) {}

CcMapStore::~CcMapStore() {
  while (retired) {
    Retired* next = retired->next;
    delete retired->map;
    delete retired;
    retired = next;
  }
  CcMap* map = current.load(std::memory_order_acquire);
  if (map != &initial) delete map;
}

bool CcMapStore::publish(const CcMap& map) {
  CcMap* copy = new (std::nothrow) CcMap(map);
  if (!copy) return false;
  // The retirement record is allocated before anything changes, so running out of memory changes
  // nothing.
  Retired* record = new (std::nothrow) Retired{nullptr, 0, nullptr};
  if (!record) {
    delete copy;
    return false;
  }
  CcMap* previous = current.exchange(copy, std::memory_order_acq_rel);
  if (previous != &initial) {
    record->map = previous;
    record->epoch = readerEpoch.load(std::memory_order_acquire);
    if (retiredTail_) {
      retiredTail_->next = record;
    } else {
      retired = record;
    }
    retiredTail_ = record;
  } else {
    delete record;
  }
  collect();
  changed.store(true, std::memory_order_release);
  return true;
}

void CcMapStore::collect() {
  const uint64_t epoch = readerEpoch.load(std::memory_order_acquire);
  Retired** link = &retired;
  Retired* last = nullptr;
  while (*link) {
    Retired* record = *link;
    if (record->epoch + 2 <= epoch) {
      *link = record->next;
      delete record->map;
      delete record;
    } else {
      last = record;
      link = &record->next;
    }
  }
  retiredTail_ = last;
}

}  // namespace tarnu
