// The kernel's only math: fdlibm 5.3 algorithms in our own code, plus the exact
// numeric helpers every kernel node rounds and clamps with.
#pragma once

namespace kmath {

// fdlibm 5.3 results, bit for bit (exp(1) is e exactly; pow has the kernel's special cases).
double exp(double x);
double log(double x);
double sin(double x);
double cos(double x);
double pow(double x, double y);

// Exact helpers built from bit operations and conversions, no library calls.
double floor(double x);
double ceil(double x);
double fabs(double x);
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

}  // namespace kmath
