// Access to the high and low 32-bit words of a double, the way the fdlibm algorithms read
// and patch their operands. Internal to the math library.
#pragma once

#include <cstdint>

namespace kmath::detail {

// A union keeps the access inline even with builtins switched off (memcpy would be a call).
union DoubleBits {
  double d;
  uint64_t u;
};

inline uint64_t bitsOf(double x) {
  DoubleBits b;
  b.d = x;
  return b.u;
}

inline double fromBits(uint64_t u) {
  DoubleBits b;
  b.u = u;
  return b.d;
}

inline int32_t hiWord(double x) {
  return static_cast<int32_t>(static_cast<uint32_t>(bitsOf(x) >> 32));
}
inline uint32_t loWord(double x) { return static_cast<uint32_t>(bitsOf(x)); }

inline double fromWords(uint32_t hi, uint32_t lo) {
  return fromBits((static_cast<uint64_t>(hi) << 32) | lo);
}
inline double withHiWord(double x, uint32_t hi) { return fromWords(hi, loWord(x)); }
inline double withLoWord(double x, uint32_t lo) {
  return fromWords(static_cast<uint32_t>(hiWord(x)), lo);
}

// Adds k to the biased exponent field (k may be negative); the caller keeps the result normal.
inline double addToExponent(double x, int32_t k) {
  return withHiWord(x, static_cast<uint32_t>(hiWord(x)) + (static_cast<uint32_t>(k) << 20));
}

// Pieces shared between the fdlibm functions.
double sqrtExact(double x);
double scalbn(double x, int n);
int remPio2(double x, double* y);

}  // namespace kmath::detail
