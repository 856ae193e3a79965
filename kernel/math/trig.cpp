// sin and cos: fdlibm 5.3's s_sin / s_cos over the k_sin / k_cos polynomials on [-pi/4, pi/4],
// and both at once for the delay modulation, which needs the pair every frame.
#include "fdlibm_words.h"
#include "kmath.h"
#include "sin_cos.h"

namespace kmath {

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

void sinCos(double x, double& sine, double& cosine) { sinCosInline(x, sine, cosine); }

}  // namespace kmath
