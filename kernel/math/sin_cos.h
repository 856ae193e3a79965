// sin and cos kernels and the moderate argument reduction, inline: the delay modulation takes
// both of one angle every frame, and a call there would spill the whole frame's registers.
#pragma once

#include "fdlibm_words.h"
#include "kmath.h"

#if defined(__GNUC__)
#define TARNU_MATH_INLINE inline __attribute__((always_inline))
#else
#define TARNU_MATH_INLINE inline
#endif

namespace kmath::detail {

namespace trig_constants {
inline constexpr double half = 5.00000000000000000000e-01;
inline constexpr double S1 = -1.66666666666666324348e-01;  // 0xBFC55555 55555549
inline constexpr double S2 = 8.33333333332248946124e-03;   // 0x3F811111 1110F8A6
inline constexpr double S3 = -1.98412698298579493134e-04;  // 0xBF2A01A0 19C161D5
inline constexpr double S4 = 2.75573137070700676789e-06;   // 0x3EC71DE3 57B1FE7D
inline constexpr double S5 = -2.50507602534068634195e-08;  // 0xBE5AE5E6 8A2B9CEB
inline constexpr double S6 = 1.58969099521155010221e-10;   // 0x3DE5D93A 5ACFD57C

inline constexpr double one = 1.0;
inline constexpr double C1 = 4.16666666666666019037e-02;   // 0x3FA55555 5555554C
inline constexpr double C2 = -1.38888888888741095749e-03;  // 0xBF56C16C 16C15177
inline constexpr double C3 = 2.48015872894767294178e-05;   // 0x3EFA01A0 19CB1590
inline constexpr double C4 = -2.75573143513906633035e-07;  // 0xBE927E4F 809C52AD
inline constexpr double C5 = 2.08757232129817482790e-09;   // 0x3E21EE9E BDB4B1C4
inline constexpr double C6 = -1.13596475577881948265e-11;  // 0xBDA8FAE9 BE8838D4

inline constexpr double invpio2 = 6.36619772367581382433e-01;  // 0x3FE45F30 6DC9C883
inline constexpr double pio2_1 = 1.57079632673412561417e+00;   // 0x3FF921FB 54400000
inline constexpr double pio2_1t = 6.07710050650619224932e-11;  // 0x3DD0B461 1A626331
inline constexpr double pio2_2 = 6.07710050630396597660e-11;   // 0x3DD0B461 1A600000
inline constexpr double pio2_2t = 2.02226624879595063154e-21;  // 0x3BA3198A 2E037073
inline constexpr double pio2_3 = 2.02226624871116645580e-21;   // 0x3BA3198A 2E000000
inline constexpr double pio2_3t = 8.47842766036889956997e-32;  // 0x397B839A 252049C1
// High words of n * pi/2 for n = 1 .. 32: arguments there need the longer pi/2.
inline constexpr int32_t npio2_hw[] = {
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C, 0x4025FDBB, 0x402921FB,
    0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C, 0x40346B9C, 0x4035FDBB, 0x40378FDB, 0x403921FB,
    0x403AB41B, 0x403C463A, 0x403DD85A, 0x403F6A7A, 0x40407E4C, 0x4041475C, 0x4042106C, 0x4042D97C,
    0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB, 0x4046C6CB, 0x40478FDB, 0x404858EB, 0x404921FB,
};

}  // namespace trig_constants

using namespace trig_constants;

// sin(x + y) for |x| <= pi/4, y the tail of x; iy = 0 when y is known to be 0.
// Inline into sin, cos and sinCos: the delay modulation calls them every frame.
TARNU_MATH_INLINE double kernelSin(double x, double y, int iy) {
  const int32_t ix = hiWord(x) & 0x7fffffff;
  if (ix < 0x3e400000) {  // |x| < 2^-27
    if (static_cast<int>(x) == 0) return x;
  }
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  if (iy == 0) return x + v * (S1 + z * r);
  return x - ((z * (half * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4, y the tail of x.
TARNU_MATH_INLINE double kernelCos(double x, double y) {
  const int32_t ix = hiWord(x) & 0x7fffffff;
  if (ix < 0x3e400000) {  // |x| < 2^-27
    if (static_cast<int>(x) == 0) return one;
  }
  const double z = x * x;
  const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  if (ix < 0x3FD33333) return one - (0.5 * z - (z * r - x * y));  // |x| < 0.3
  double qx;
  if (ix > 0x3fe90000) {  // |x| > 0.78125
    qx = 0.28125;
  } else {
    qx = fromWords(static_cast<uint32_t>(ix - 0x00200000), 0);  // x/4
  }
  const double hz = 0.5 * z - qx;
  const double a = one - qx;
  return a - (hz - (z * r - x * y));
}

// The reduction for |x| <= 2^19 * pi/2 (e_rem_pio2 without its multi-precision part): sets
// y and n and returns true; false for larger, infinite or NaN x, which need remPio2.
TARNU_MATH_INLINE bool remPio2Moderate(double x, double* y, int& n) {
  const int32_t hx = hiWord(x);
  const int32_t ix = hx & 0x7fffffff;
  if (ix <= 0x3fe921fb) {  // |x| <= pi/4: nothing to reduce
    y[0] = x;
    y[1] = 0;
    n = 0;
    return true;
  }
  if (ix < 0x4002d97c) {  // |x| < 3pi/4: n = +-1
    if (hx > 0) {
      double z = x - pio2_1;
      if (ix != 0x3ff921fb) {  // 33+53 bit pi is good enough
        y[0] = z - pio2_1t;
        y[1] = (z - y[0]) - pio2_1t;
      } else {  // near pi/2: 33+33+53 bit pi
        z -= pio2_2;
        y[0] = z - pio2_2t;
        y[1] = (z - y[0]) - pio2_2t;
      }
      n = 1;
      return true;
    }
    double z = x + pio2_1;
    if (ix != 0x3ff921fb) {
      y[0] = z + pio2_1t;
      y[1] = (z - y[0]) + pio2_1t;
    } else {
      z += pio2_2;
      y[0] = z + pio2_2t;
      y[1] = (z - y[0]) + pio2_2t;
    }
    n = -1;
    return true;
  }
  if (ix <= 0x413921fb) {  // |x| <= 2^19 * pi/2: medium size
    double t = kmath::fabs(x);
    const int q = static_cast<int>(t * invpio2 + half);
    const double fn = static_cast<double>(q);
    double r = t - fn * pio2_1;
    double w = fn * pio2_1t;  // first round, good to 85 bits
    if (q < 32 && ix != npio2_hw[q - 1]) {
      y[0] = r - w;  // no cancellation possible
    } else {
      const int32_t j = ix >> 20;
      y[0] = r - w;
      int32_t i = j - ((hiWord(y[0]) >> 20) & 0x7ff);
      if (i > 16) {  // second iteration, good to 118 bits
        t = r;
        w = fn * pio2_2;
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y[0] = r - w;
        i = j - ((hiWord(y[0]) >> 20) & 0x7ff);
        if (i > 49) {  // third iteration, 151 bits
          t = r;
          w = fn * pio2_3;
          r = t - w;
          w = fn * pio2_3t - ((t - r) - w);
          y[0] = r - w;
        }
      }
    }
    y[1] = (r - y[0]) - w;
    if (hx < 0) {
      y[0] = -y[0];
      y[1] = -y[1];
      n = -q;
      return true;
    }
    n = q;
    return true;
  }
  return false;
}

// Multi-precision reduction for the arguments remPio2Moderate refuses.
int remPio2(double x, double* y);

}  // namespace kmath::detail

namespace kmath {

// sin(x) and cos(x) from one argument reduction: the same bits as calling both.
TARNU_MATH_INLINE void sinCosInline(double x, double& sine, double& cosine) {
  using namespace detail;
  const int32_t ix = hiWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {
    sine = kernelSin(x, 0.0, 0);
    cosine = kernelCos(x, 0.0);
    return;
  }
  if (ix >= 0x7ff00000) {
    sine = cosine = x - x;
    return;
  }
  double y[2];
  int n = 0;
  if (!remPio2Moderate(x, y, n)) n = remPio2(x, y);
  const double s = kernelSin(y[0], y[1], 1);
  const double c = kernelCos(y[0], y[1]);
  switch (n & 3) {
    case 0:
      sine = s;
      cosine = c;
      break;
    case 1:
      sine = c;
      cosine = -s;
      break;
    case 2:
      sine = -s;
      cosine = -c;
      break;
    default:
      sine = -c;
      cosine = s;
      break;
  }
}

}  // namespace kmath
