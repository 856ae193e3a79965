// The exponential half of pow, s * 2^(y * log2|x|), inline so that 10^y, which the compressor
// takes every sample, runs without pow's call and special-case checks. Internal to the math
// library.
#pragma once

#include <cstdint>

#include "fdlibm_words.h"
#include "kmath.h"
#include "math_inline.h"

namespace kmath {
namespace detail {
namespace exp2k {
constexpr double one = 1.0;
constexpr double two = 2.0;
constexpr double huge = 1.0e300;
constexpr double tiny = 1.0e-300;
constexpr double P1 = 1.66666666666666019037e-01;      // 0x3FC55555 5555553E
constexpr double P2 = -2.77777777770155933842e-03;     // 0xBF66C16C 16BEBD93
constexpr double P3 = 6.61375632143793436117e-05;      // 0x3F11566A AF25DE2C
constexpr double P4 = -1.65339022054652515390e-06;     // 0xBEBBBD41 C5D26BF1
constexpr double P5 = 4.13813679705723846039e-08;      // 0x3E663769 72BEA4D0
constexpr double lg2 = 6.93147180559945286227e-01;     // 0x3FE62E42 FEFA39EF
constexpr double lg2_h = 6.93147182464599609375e-01;   // 0x3FE62E43 00000000
constexpr double lg2_l = -1.90465429995776804525e-09;  // 0xBE205C61 0CA86C39
constexpr double ovt = 8.0085662595372944372e-0017;    // -(1024 - log2(ovfl + .5ulp))
}  // namespace exp2k

inline double clearLow(double x) { return withLoWord(x, 0); }

// s * 2^((y1 + y2) * (t1 + t2)), y split into high and low parts: the rest of pow.
TARNU_MATH_INLINE double exp2Split(double y, double t1, double t2, double s) {
  const double y1 = clearLow(y);
  const double p_l = (y - y1) * t1 + y * t2;
  double p_h = y1 * t1;
  double z = p_l + p_h;
  int32_t j = hiWord(z);
  int32_t i = static_cast<int32_t>(loWord(z));
  if (j >= 0x40900000) {  // z >= 1024
    if (((j - 0x40900000) | i) != 0) return s * exp2k::huge * exp2k::huge;
    if (p_l + exp2k::ovt > z - p_h) return s * exp2k::huge * exp2k::huge;
  } else if ((j & 0x7fffffff) >= 0x4090cc00) {  // z <= -1075
    if (((static_cast<uint32_t>(j) - 0xc090cc00u) | static_cast<uint32_t>(i)) != 0)
      return s * exp2k::tiny * exp2k::tiny;
    if (p_l <= z - p_h) return s * exp2k::tiny * exp2k::tiny;
  }

  // 2^(p_h + p_l)
  i = j & 0x7fffffff;
  int32_t k = (i >> 20) - 0x3ff;
  int n = 0;
  if (i > 0x3fe00000) {  // |z| > 0.5: n = [z + 0.5]
    n = j + (0x00100000 >> (k + 1));
    k = ((n & 0x7fffffff) >> 20) - 0x3ff;
    const double t = fromWords(static_cast<uint32_t>(n & ~(0x000fffff >> k)), 0);
    n = ((n & 0x000fffff) | 0x00100000) >> (20 - k);
    if (j < 0) n = -n;
    p_h -= t;
  }
  const double t = clearLow(p_l + p_h);
  const double u = t * exp2k::lg2_h;
  const double v = (p_l - (t - p_h)) * exp2k::lg2 + t * exp2k::lg2_l;
  z = u + v;
  const double w = v - (z - u);
  const double tt = z * z;
  const double t1r =
      z -
      tt * (exp2k::P1 + tt * (exp2k::P2 + tt * (exp2k::P3 + tt * (exp2k::P4 + tt * exp2k::P5))));
  const double r = (z * t1r) / (t1r - exp2k::two) - (w + z * w);
  z = exp2k::one - (r - z);
  j = hiWord(z);
  j = static_cast<int32_t>(static_cast<uint32_t>(j) + (static_cast<uint32_t>(n) << 20));
  if ((j >> 20) <= 0) {
    z = scalbn(z, n);  // subnormal result
  } else {
    z = addToExponent(z, n);
  }
  return s * z;
}

// pow's log2 split of 10 (3.3219280242919922 + 7.0595370160369406e-08). The kernel's
// gains and levels are powers of 10 taken every sample; the reference digests check every
// power of 10 through this shortcut.
constexpr uint64_t kLog2TenT1Bits = 0x400a934f00000000ull;
constexpr uint64_t kLog2TenT2Bits = 0x3e72f346e2bf9206ull;

}  // namespace detail

// pow(10, y), the same bits: y = +-0, +-1, 2, 0.5 and |y| > 2^31 go through pow itself, and
// every other y takes the exponential straight away, as pow does with it.
TARNU_MATH_INLINE double pow10(double y) {
  using namespace detail;
  const int32_t hy = hiWord(y);
  const int32_t iy = hy & 0x7fffffff;
  if (iy > 0x41e00000 ||
      (loWord(y) == 0 && (iy == 0 || iy == 0x3ff00000 || hy == 0x40000000 || hy == 0x3fe00000)))
    return kmath::pow(10, y);
  return exp2Split(y, fromBits(kLog2TenT1Bits), fromBits(kLog2TenT2Bits), 1.0);
}

}  // namespace kmath
