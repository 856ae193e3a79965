// The kernel's allocation gate: normally open, closed for a few allocations by tests.
#include "allocation_gate.h"

#include <atomic>

namespace {
std::atomic<unsigned> gateSkip{0};
std::atomic<unsigned> gateFailures{0};
}  // namespace

bool kernelAllocationPermitted() {
  if (gateFailures.load(std::memory_order_relaxed) == 0) return true;
  if (gateSkip.load(std::memory_order_relaxed) > 0) {
    gateSkip.fetch_sub(1, std::memory_order_relaxed);
    return true;
  }
  gateFailures.fetch_sub(1, std::memory_order_relaxed);
  return false;
}

void kernelFailAllocations(unsigned skip, unsigned count) {
  gateSkip.store(skip, std::memory_order_relaxed);
  gateFailures.store(count, std::memory_order_relaxed);
}
