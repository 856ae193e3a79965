// Counts heap allocations made while a probe is armed, to prove realtime paths allocate nothing.
// Include in exactly one translation unit of a test executable (it replaces the global operators).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tarnu_test {

inline std::atomic<bool>& allocProbeArmed() {
  static std::atomic<bool> armed{false};
  return armed;
}
inline std::atomic<long>& allocProbeCount() {
  static std::atomic<long> count{0};
  return count;
}

// Arms the counter for its lifetime; count() is the number of allocations seen meanwhile.
class AllocProbe {
 public:
  AllocProbe() {
    allocProbeCount().store(0);
    allocProbeArmed().store(true);
  }
  ~AllocProbe() { allocProbeArmed().store(false); }
  long count() const { return allocProbeCount().load(); }
  AllocProbe(const AllocProbe&) = delete;
  AllocProbe& operator=(const AllocProbe&) = delete;
};

}  // namespace tarnu_test

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

static inline void tarnuNoteAlloc() {
  if (tarnu_test::allocProbeArmed().load(std::memory_order_relaxed)) tarnu_test::allocProbeCount().fetch_add(1);
}

// C allocations are counted too: a realtime path must not reach malloc by any road.
extern "C" void* malloc(size_t n) {
  tarnuNoteAlloc();
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b) {
  tarnuNoteAlloc();
  return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n) {
  tarnuNoteAlloc();
  return __libc_realloc(p, n);
}
extern "C" void free(void* p) { __libc_free(p); }

void* operator new(std::size_t n) {
  void* p = malloc(n ? n : 1);
  if (!p) std::abort();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
