// Counts heap allocations made while a probe is armed, to prove realtime paths allocate nothing,
// and can make the n-th C++ allocation from now fail, to prove a call survives running out of
// memory. Include in exactly one translation unit of a test executable (it replaces the global
// allocation functions). Under AddressSanitizer or ThreadSanitizer, whose allocators must stay in
// charge of malloc, the sanitizer's malloc hooks do the counting instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNU_ALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNU_ALLOC_HOOKS 1
#endif
#endif

#ifdef TARNU_ALLOC_HOOKS
// From the sanitizer runtime (declared here: GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace tarnu_test {

inline std::atomic<bool>& allocProbeArmed() {
  static std::atomic<bool> armed{false};
  return armed;
}
inline std::atomic<long>& allocProbeCount() {
  static std::atomic<long> count{0};
  return count;
}
// C++ allocations left before one fails; negative while no failure is planned.
inline std::atomic<long>& allocFailureCountdown() {
  static std::atomic<long> countdown{-1};
  return countdown;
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

// For its lifetime, the C++ allocation after `skip` successful ones throws std::bad_alloc (and the
// nothrow forms return null). failed() tells whether that allocation was reached.
class AllocFailure {
 public:
  explicit AllocFailure(long skip) { allocFailureCountdown().store(skip); }
  ~AllocFailure() { allocFailureCountdown().store(-1); }
  bool failed() const { return allocFailureCountdown().load() == -2; }
  AllocFailure(const AllocFailure&) = delete;
  AllocFailure& operator=(const AllocFailure&) = delete;
};

}  // namespace tarnu_test

static inline void tarnuNoteAlloc() {
  if (tarnu_test::allocProbeArmed().load(std::memory_order_relaxed))
    tarnu_test::allocProbeCount().fetch_add(1);
}

// True when this C++ allocation is the one planned to fail; that happens once.
static inline bool tarnuAllocFails() {
  std::atomic<long>& countdown = tarnu_test::allocFailureCountdown();
  long left = countdown.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (countdown.compare_exchange_weak(left, left == 0 ? -2 : left - 1)) return left == 0;
  }
  return false;
}

#ifdef TARNU_ALLOC_HOOKS

// The sanitizer's allocator sees every malloc, calloc, realloc and operator new.
static void tarnuMallocHook(const volatile void*, size_t) { tarnuNoteAlloc(); }
static void tarnuFreeHook(const volatile void*) {}
[[maybe_unused]] static const int tarnuHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(tarnuMallocHook, tarnuFreeHook);

void* operator new(std::size_t n) {
  if (tarnuAllocFails()) throw std::bad_alloc();
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (tarnuAllocFails()) return nullptr;
  return std::malloc(n ? n : 1);
}

#else

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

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
  if (tarnuAllocFails()) throw std::bad_alloc();
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (tarnuAllocFails()) return nullptr;
  return malloc(n ? n : 1);
}

#endif

// Every delete frees through this one function, kept out of line: a free inlined next to the
// operator new its caller sees makes GCC warn of a mismatched pair (-Wmismatched-new-delete).
[[gnu::noinline]] static void tarnuRelease(void* p) noexcept { std::free(p); }

void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { tarnuRelease(p); }
void operator delete[](void* p) noexcept { tarnuRelease(p); }
void operator delete(void* p, std::size_t) noexcept { tarnuRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { tarnuRelease(p); }
