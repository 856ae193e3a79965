// Puts the calling thread's floating-point unit into the mode the echo's numbers are defined in
// (round to nearest, subnormals kept) for the length of one entry call, then restores the host's.
// Hosts commonly flush denormals on their audio threads, which would change the output's bits.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

class StandardFloatMode {
 public:
#if defined(__x86_64__) || defined(__i386__)
  // All exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero.
  StandardFloatMode() : saved(_mm_getcsr()) {
    if (saved != STANDARD) _mm_setcsr(STANDARD);
  }
  ~StandardFloatMode() {
    if (saved != STANDARD) _mm_setcsr(saved);
  }

 private:
  static constexpr unsigned STANDARD = 0x1F80;
  unsigned saved;
#elif defined(__aarch64__)
  // Round to nearest (RMode 0) and no flush-to-zero (FZ, bit 24); other control bits stay.
  StandardFloatMode() {
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved));
    const unsigned long standard = saved & ~((1ul << 24) | (3ul << 22));
    if (standard != saved) __asm__ __volatile__("msr fpcr, %0" : : "r"(standard));
  }
  ~StandardFloatMode() { __asm__ __volatile__("msr fpcr, %0" : : "r"(saved)); }

 private:
  unsigned long saved;
#endif

 public:
  StandardFloatMode(const StandardFloatMode&) = delete;
  StandardFloatMode& operator=(const StandardFloatMode&) = delete;
};
