// The kernel's only math: fdlibm 5.3 algorithms in our own code, plus the exact
// numeric helpers every kernel node rounds and clamps with.
#pragma once

#include <cstdint>

namespace kmath {

// fdlibm 5.3 results, bit for bit (exp(1) is e exactly; pow has the kernel's special cases).
double exp(double x);
double log(double x);
double sin(double x);
double cos(double x);
double pow(double x, double y);
// sin(x) and cos(x) from one argument reduction: the same bits as calling both.
void sinCos(double x, double& sine, double& cosine);

// Exact helpers built from bit operations and conversions, no library calls; inline because
// the per-frame code calls them on every sample.
inline double fabs(double x);
inline double floor(double x);
inline double ceil(double x);
// Round half up; NaN, infinities and zeros unchanged; a zero result for negative x is -0.
double round(double x);
// Round to the nearest float32 (ties to even) and carry the result on as a double.
inline double float32(double x) {
  float f = static_cast<float>(x);
  // GCC 12's SLP vectorizer can drop a double->float->double round trip at -O2 and above;
  // an empty asm on the float keeps the rounding where the numbers need it.
#if defined(__x86_64__) || defined(__i386__)
  __asm__("" : "+x"(f));
#elif defined(__aarch64__)
  __asm__("" : "+w"(f));
#endif
  return static_cast<double>(f);
}
// x below lo gives lo, else x above hi gives hi, else x: NaN passes through.
inline double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline double min(double a, double b) { return b < a ? b : a; }
inline double max(double a, double b) { return b > a ? b : a; }

namespace detail {
inline uint64_t bitsOfDouble(double x) {
  union {
    double d;
    uint64_t u;
  } b{x};
  return b.u;
}
inline double doubleOfBits(uint64_t u) {
  union {
    uint64_t u;
    double d;
  } b{u};
  return b.d;
}
constexpr uint64_t kSignBit = 0x8000000000000000ull;
constexpr uint64_t kMantissa = 0x000fffffffffffffull;
inline int unbiasedExponent(uint64_t b) { return static_cast<int>((b >> 52) & 0x7ff) - 1023; }
}  // namespace detail

inline double fabs(double x) {
  return detail::doubleOfBits(detail::bitsOfDouble(x) & ~detail::kSignBit);
}

inline double floor(double x) {
  const uint64_t b = detail::bitsOfDouble(x);
  const int e = detail::unbiasedExponent(b);
  if (e >= 52) return x;  // already whole, or infinite, or NaN
  const bool negative = (b & detail::kSignBit) != 0;
  if (e < 0) {
    if ((b & ~detail::kSignBit) == 0) return x;  // keeps the zero's sign
    return negative ? -1.0 : 0.0;
  }
  const uint64_t fraction = detail::kMantissa >> e;
  if ((b & fraction) == 0) return x;
  const double whole = detail::doubleOfBits(b & ~fraction);  // truncated toward zero
  return negative ? whole - 1.0 : whole;                     // exact: |whole| < 2^52
}

inline double ceil(double x) {
  const uint64_t b = detail::bitsOfDouble(x);
  const int e = detail::unbiasedExponent(b);
  if (e >= 52) return x;
  const bool negative = (b & detail::kSignBit) != 0;
  if (e < 0) {
    if ((b & ~detail::kSignBit) == 0) return x;
    return negative ? -0.0 : 1.0;
  }
  const uint64_t fraction = detail::kMantissa >> e;
  if ((b & fraction) == 0) return x;
  const double whole = detail::doubleOfBits(b & ~fraction);
  return negative ? whole : whole + 1.0;
}

}  // namespace kmath
