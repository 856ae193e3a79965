// sin and cos: fdlibm 5.3's s_sin / s_cos over the k_sin / k_cos polynomials on [-pi/4, pi/4],
// and both at once for the delay modulation, which needs the pair every frame.
#include "fdlibm_words.h"
#include "kmath.h"

namespace kmath {

namespace detail {

namespace {
constexpr double half = 5.00000000000000000000e-01;
constexpr double S1 = -1.66666666666666324348e-01;  // 0xBFC55555 55555549
constexpr double S2 = 8.33333333332248946124e-03;   // 0x3F811111 1110F8A6
constexpr double S3 = -1.98412698298579493134e-04;  // 0xBF2A01A0 19C161D5
constexpr double S4 = 2.75573137070700676789e-06;   // 0x3EC71DE3 57B1FE7D
constexpr double S5 = -2.50507602534068634195e-08;  // 0xBE5AE5E6 8A2B9CEB
constexpr double S6 = 1.58969099521155010221e-10;   // 0x3DE5D93A 5ACFD57C

constexpr double one = 1.0;
constexpr double C1 = 4.16666666666666019037e-02;   // 0x3FA55555 5555554C
constexpr double C2 = -1.38888888888741095749e-03;  // 0xBF56C16C 16C15177
constexpr double C3 = 2.48015872894767294178e-05;   // 0x3EFA01A0 19CB1590
constexpr double C4 = -2.75573143513906633035e-07;  // 0xBE927E4F 809C52AD
constexpr double C5 = 2.08757232129817482790e-09;   // 0x3E21EE9E BDB4B1C4
constexpr double C6 = -1.13596475577881948265e-11;  // 0xBDA8FAE9 BE8838D4

// sin(x + y) for |x| <= pi/4, y the tail of x; iy = 0 when y is known to be 0.
// Inline into sin, cos and sinCos: the delay modulation calls them every frame.
inline __attribute__((always_inline)) double kernelSin(double x, double y, int iy) {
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
inline __attribute__((always_inline)) double kernelCos(double x, double y) {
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

}  // namespace
}  // namespace detail

double sin(double x) {
  const int32_t ix = detail::hiWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return detail::kernelSin(x, 0.0, 0);
  if (ix >= 0x7ff00000) return x - x;  // NaN for inf or NaN
  double y[2];
  const int n = detail::remPio2(x, y);
  switch (n & 3) {
    case 0: return detail::kernelSin(y[0], y[1], 1);
    case 1: return detail::kernelCos(y[0], y[1]);
    case 2: return -detail::kernelSin(y[0], y[1], 1);
    default: return -detail::kernelCos(y[0], y[1]);
  }
}

double cos(double x) {
  const int32_t ix = detail::hiWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return detail::kernelCos(x, 0.0);
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  const int n = detail::remPio2(x, y);
  switch (n & 3) {
    case 0: return detail::kernelCos(y[0], y[1]);
    case 1: return -detail::kernelSin(y[0], y[1], 1);
    case 2: return -detail::kernelCos(y[0], y[1]);
    default: return detail::kernelSin(y[0], y[1], 1);
  }
}

void sinCos(double x, double& sine, double& cosine) {
  const int32_t ix = detail::hiWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {
    sine = detail::kernelSin(x, 0.0, 0);
    cosine = detail::kernelCos(x, 0.0);
    return;
  }
  if (ix >= 0x7ff00000) {
    sine = cosine = x - x;
    return;
  }
  double y[2];
  const int n = detail::remPio2(x, y);
  const double s = detail::kernelSin(y[0], y[1], 1);
  const double c = detail::kernelCos(y[0], y[1]);
  switch (n & 3) {
    case 0: sine = s; cosine = c; break;
    case 1: sine = c; cosine = -s; break;
    case 2: sine = -s; cosine = -c; break;
    default: sine = -c; cosine = s; break;
  }
}

}  // namespace kmath
